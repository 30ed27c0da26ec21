// The settings file's lines: how they are read and rewritten, the same bytes
// on every system. The file is kept as its list of lines, each with its own
// line end, so that a rewrite reproduces every line it does not change byte
// for byte. The files are tiny and read whole at each call (through the
// system's store, platform/profile_store.h); nothing is cached between calls.

#include "platform/profile.h"

#include "platform/c_buffer.h"
#include "platform/cstring.h"
#include "platform/profile_store.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Line {
    std::string text; // without its line end
    std::string end;  // "\r\n", "\n", "\r", or empty on a final line without one
};

using Lines = std::vector<Line>;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && CompareNoCase(a, b) == 0; }

// The end of the line that starts at `start`: where it begins and how long it is.
std::pair<size_t, size_t> LineEndAfter(std::string_view content, size_t start)
{
    size_t at = content.find_first_of("\r\n", start);
    if (at == std::string_view::npos)
        return { content.size(), 0 };
    bool crLf = content[at] == '\r' && at + 1 < content.size() && content[at + 1] == '\n';
    return { at, crLf ? 2 : 1 };
}

Lines SplitLines(std::string_view content)
{
    Lines lines;
    for (size_t start = 0; start < content.size();) {
        auto [at, length] = LineEndAfter(content, start);
        lines.push_back({ std::string(content.substr(start, at - start)), std::string(content.substr(at, length)) });
        start = at + length;
    }
    return lines;
}

std::string JoinLines(const Lines& lines)
{
    std::string content;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        content += line.text;
        // An empty line ended by LF right after a lone CR (an edit can bring
        // the two together) would read back as part of one CR LF and be
        // gone; it ends with CR LF instead, and the lone CR stays as it is.
        bool wouldFuse = i > 0 && lines[i - 1].end == "\r" && line.text.empty() && line.end == "\n";
        content += wouldFuse ? "\r\n" : line.end;
    }
    return content;
}

// New lines follow the file's own style, judged by its first line end; an
// empty optional when it has none.
std::optional<std::string> LineEndIn(std::string_view content)
{
    auto [at, length] = LineEndAfter(content, 0);
    if (length == 0)
        return std::nullopt;
    return std::string(content.substr(at, length));
}

std::string LineEndOf(std::string_view content) { return LineEndIn(content).value_or("\n"); }

std::optional<std::string_view> SectionNameOf(const Line& line)
{
    std::string_view text = TrimBlanks(line.text);
    if (text.empty() || text.front() != '[')
        return std::nullopt;
    text.remove_prefix(1);
    return TrimBlanks(text.substr(0, text.find(']')));
}

bool IsComment(const Line& line)
{
    std::string_view text = TrimBlanks(line.text);
    return !text.empty() && (text.front() == ';' || text.front() == '#');
}

// Spaces and tabs around a key name do not belong to it, nor around the
// value, which is what follows the first '='.
std::optional<std::string_view> KeyNameOf(const Line& line)
{
    if (SectionNameOf(line) || IsComment(line))
        return std::nullopt;
    size_t equals = line.text.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    std::string_view key = TrimBlanks(std::string_view(line.text).substr(0, equals));
    if (key.empty())
        return std::nullopt;
    return key;
}

std::string_view ValueOf(const Line& line)
{
    return TrimBlanks(std::string_view(line.text).substr(line.text.find('=') + 1));
}

bool IsContent(const Line& line)
{
    return !TrimBlanks(line.text).empty() && !IsComment(line);
}

// Walks the file and reports, for each line, whether it lies inside a section
// of the given name (a name may head more than one section; all count).
template <typename Visit>
void ForEachLineIn(const Lines& lines, std::string_view section, Visit visit)
{
    bool inside = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionNameOf(lines[i]))
            inside = EqualsNoCase(*name, section);
        else
            visit(i, inside);
    }
}

std::optional<std::string> FindValue(const Lines& lines, std::string_view section, std::string_view key)
{
    std::optional<std::string> value;
    ForEachLineIn(lines, section, [&](size_t i, bool inside) {
        if (inside && !value) {
            auto name = KeyNameOf(lines[i]);
            if (name && EqualsNoCase(*name, key))
                value = std::string(ValueOf(lines[i]));
        }
    });
    return value;
}

void TerminateLastLine(Lines& lines, const std::string& lineEnd)
{
    if (!lines.empty() && lines.back().end.empty())
        lines.back().end = lineEnd;
}

void SetValue(Lines& lines, std::string_view section, std::string_view key, std::string_view value,
    const std::string& lineEnd)
{
    // The first matching key anywhere in the section is the one readers see,
    // so that is the one to change.
    bool replaced = false;
    ForEachLineIn(lines, section, [&](size_t i, bool inside) {
        auto name = inside && !replaced ? KeyNameOf(lines[i]) : std::nullopt;
        if (name && EqualsNoCase(*name, key)) {
            Line& line = lines[i];
            // Keep the line's own spelling of the key and its spacing.
            line.text = line.text.substr(0, line.text.find('=') + 1) + std::string(value);
            replaced = true;
        }
    });
    if (replaced)
        return;

    Line newLine{std::string(key) + "=" + std::string(value), lineEnd};
    std::optional<size_t> header;
    for (size_t i = 0; i < lines.size() && !header; ++i) {
        auto name = SectionNameOf(lines[i]);
        if (name && EqualsNoCase(*name, section))
            header = i;
    }
    if (header) {
        // After the last key of the first copy of the section, so that blank
        // lines and comments before the next section stay where they are.
        size_t insertAfter = *header;
        for (size_t i = *header + 1; i < lines.size() && !SectionNameOf(lines[i]); ++i) {
            if (IsContent(lines[i]))
                insertAfter = i;
        }
        if (lines[insertAfter].end.empty())
            lines[insertAfter].end = lineEnd;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAfter) + 1, newLine);
        return;
    }

    TerminateLastLine(lines, lineEnd);
    if (!lines.empty() && !TrimBlanks(lines.back().text).empty())
        lines.push_back({{}, lineEnd});
    lines.push_back({"[" + std::string(section) + "]", lineEnd});
    lines.push_back(newLine);
}

void RemoveKey(Lines& lines, std::string_view section, std::string_view key)
{
    std::vector<bool> doomed(lines.size(), false);
    ForEachLineIn(lines, section, [&](size_t i, bool inside) {
        auto name = inside ? KeyNameOf(lines[i]) : std::nullopt;
        doomed[i] = name && EqualsNoCase(*name, key);
    });
    Lines kept;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!doomed[i])
            kept.push_back(std::move(lines[i]));
    }
    lines = std::move(kept);
}

// The header and every line up to the next header go.
void RemoveSection(Lines& lines, std::string_view section)
{
    Lines kept;
    bool inside = false;
    for (Line& line : lines) {
        if (auto name = SectionNameOf(line))
            inside = EqualsNoCase(*name, section);
        if (!inside)
            kept.push_back(std::move(line));
    }
    lines = std::move(kept);
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

bool IsWritableValue(std::string_view value)
{
    return !HasLineBreak(value) && TrimBlanks(value).size() == value.size();
}

// Names that could not be read back as written are refused.
bool IsWritableSection(std::string_view section)
{
    return !section.empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool IsWritableKey(std::string_view key)
{
    return !key.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos
        && key.front() != '[' && key.front() != ';' && key.front() != '#';
}

// Reads the file, lets `change` edit its lines and writes it back when that
// changed anything. `change` also gets the file as it was, to take its line
// ends from.
template <typename Change>
BOOL RewriteProfile(LPCSTR fileName, Change&& change)
{
    std::string content;
    // A file that exists but cannot be read must not be replaced by a new one.
    if (ReadProfileFile(fileName, content) == ProfileRead::Failed)
        return FALSE;

    Lines lines = SplitLines(content);
    change(lines, content);
    std::string updated = JoinLines(lines);
    // Nothing to do also means that deleting from a missing file creates nothing.
    if (updated == content)
        return TRUE;
    return ReplaceProfileFile(fileName, updated) ? TRUE : FALSE;
}

} // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
    LPSTR buffer, int size, LPCSTR fileName)
{
    if (!buffer || size <= 0)
        return 0;

    std::optional<std::string> value;
    std::string content;
    if (section && key && ReadProfileFile(fileName, content) == ProfileRead::Read)
        value = FindValue(SplitLines(content), TrimBlanks(section), TrimBlanks(key));
    std::string_view result = value ? std::string_view(*value) : std::string_view(defaultValue ? defaultValue : "");

    return static_cast<int>(CopyCut(result, buffer, static_cast<size_t>(size)));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    if (!section)
        return FALSE;
    std::string_view sectionName = TrimBlanks(section);
    std::string_view keyName = key ? TrimBlanks(key) : std::string_view();
    if (!IsWritableSection(sectionName) || (key && !IsWritableKey(keyName)) || (value && !IsWritableValue(value)))
        return FALSE;

    return RewriteProfile(fileName, [&](Lines& lines, const std::string& content) {
        if (!key)
            RemoveSection(lines, sectionName);
        else if (!value)
            RemoveKey(lines, sectionName, keyName);
        else
            SetValue(lines, sectionName, keyName, value, LineEndOf(content));
    });
}

BOOL WritePrivateProfileSection(LPCSTR section, LPCSTR keysAndValues, LPCSTR fileName)
{
    if (!section || !keysAndValues)
        return FALSE;
    std::string_view sectionName = TrimBlanks(section);
    if (!IsWritableSection(sectionName))
        return FALSE;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    for (const char* pair = keysAndValues; *pair; pair += std::strlen(pair) + 1) {
        std::string_view text = pair;
        size_t equals = text.find('=');
        if (equals == std::string_view::npos)
            return FALSE;
        std::string_view key = TrimBlanks(text.substr(0, equals));
        std::string_view value = text.substr(equals + 1);
        if (!IsWritableKey(key) || !IsWritableValue(value))
            return FALSE;
        pairs.emplace_back(key, value);
    }

    return RewriteProfile(fileName, [&](Lines& lines, const std::string& content) {
        RemoveSection(lines, sectionName);
        // What is left decides the style, as it would for keys set one by
        // one; a file that was nothing but the section keeps its own.
        std::string rest = JoinLines(lines);
        std::string lineEnd = LineEndIn(rest).value_or(LineEndOf(content));
        for (const auto& [key, value] : pairs)
            SetValue(lines, sectionName, key, value, lineEnd);
    });
}

