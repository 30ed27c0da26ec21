#pragma once

// The program's string: a run of 8-bit bytes, kept exactly as given. All
// searches are plain, case-sensitive and byte by byte; indices count from 0
// and -1 means "not found".

#include <climits>
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* text) : m_data(text ? text : "") { }
    CString(const char* bytes, int length) : m_data(bytes, static_cast<size_t>(length)) { }
    CString(std::string bytes) : m_data(std::move(bytes)) { }
    CString(std::string_view bytes) : m_data(bytes) { }

    // Capped at INT_MAX; view().size() gives the length of any string.
    int GetLength() const { return m_data.size() > INT_MAX ? INT_MAX : static_cast<int>(m_data.size()); }
    bool IsEmpty() const { return m_data.empty(); }
    void Empty() { m_data.clear(); }

    // Both need an index inside the string.
    char GetAt(int index) const { return m_data[static_cast<size_t>(index)]; }
    void SetAt(int index, char c) { m_data[static_cast<size_t>(index)] = c; }

    int Find(char c, int start = 0) const { return position(m_data.find(c, clamp(start))); }
    int Find(std::string_view s, int start = 0) const { return position(m_data.find(s, clamp(start))); }
    int ReverseFind(char c) const { return position(m_data.rfind(c)); }

    // `first` may be at most the length, which gives an empty string.
    // Negative positions and counts count as 0; counts past the end stop
    // there.
    CString Mid(int first) const { return m_data.substr(clamp(first)); }
    CString Mid(int first, int count) const { return m_data.substr(clamp(first), static_cast<size_t>(count < 0 ? 0 : count)); }
    CString Left(int count) const { return m_data.substr(0, static_cast<size_t>(count < 0 ? 0 : count)); }

    // Shortens the string to its first `length` bytes (no-op when already shorter).
    void Truncate(int length)
    {
        if (length >= 0 && static_cast<size_t>(length) < m_data.size())
            m_data.resize(static_cast<size_t>(length));
    }
    void Reserve(size_t capacity) { m_data.reserve(capacity); }
    void MakeReverse() { m_data.assign(m_data.rbegin(), m_data.rend()); }

    CString& operator=(const char* text) { m_data = text ? text : ""; return *this; }
    CString& operator+=(const CString& other) { m_data += other.m_data; return *this; }
    CString& operator+=(const char* text) { m_data += text ? text : ""; return *this; }
    CString& operator+=(char c) { m_data += c; return *this; }
    CString& operator+=(std::string_view s) { m_data += s; return *this; }

    friend CString operator+(CString a, const CString& b) { a += b; return a; }
    friend CString operator+(CString a, const char* b) { a += b; return a; }
    friend CString operator+(const char* a, const CString& b) { return CString(a) += b; }
    friend bool operator==(const CString& a, const CString& b) { return a.m_data == b.m_data; }
    friend bool operator==(const CString& a, const char* b) { return a.m_data == (b ? b : ""); }

    // Compares ignoring ASCII letter case; <0, 0 or >0 like strcmp.
    int CompareNoCase(const CString& other) const;

    operator const char*() const { return m_data.c_str(); }
    const char* c_str() const { return m_data.c_str(); }
    const std::string& str() const { return m_data; }
    std::string_view view() const { return m_data; }

private:
    static size_t clamp(int index) { return index < 0 ? 0 : static_cast<size_t>(index); }
    static int position(size_t found) { return found == std::string::npos ? -1 : static_cast<int>(found); }

    std::string m_data;
};

// Case-blind byte order used by the sorted list and combo boxes: ASCII letters
// fold to lower case, every other byte compares by its unsigned value.
int CompareNoCase(std::string_view a, std::string_view b);

inline int CString::CompareNoCase(const CString& other) const { return ::CompareNoCase(m_data, other.m_data); }
