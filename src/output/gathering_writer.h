#pragma once

// Collects the pieces of a large output and hands them on in batches, for one
// gathering write each: long pieces are passed where they lie, never copied;
// short ones are copied together into a small buffer, so that a run of them
// costs one piece. Memory stays the buffer's, whatever the output's size.

#include <array>
#include <cstring>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

inline size_t TotalSize(std::span<const std::string_view> pieces)
{
    size_t total = 0;
    for (std::string_view piece : pieces)
        total += piece.size();
    return total;
}

class GatheringWriter {
public:
    using Emit = std::function<bool(std::span<const std::string_view> pieces)>;

    // Pieces shorter than this are copied.
    static constexpr size_t kCopiedBelow = 256;

    // `buffer` holds at least kCopiedBelow bytes; `emit` returns false to
    // stop the writing.
    GatheringWriter(std::span<char> buffer, Emit emit)
        : m_buffer(buffer)
        , m_emit(std::move(emit))
    {
    }

    // A long piece is kept by reference: its bytes must stay in place until
    // Finish returns. Short ones are copied at once.
    void Put(std::string_view bytes)
    {
        if (!m_ok || bytes.empty())
            return;
        if (bytes.size() >= kCopiedBelow) {
            if (m_count == kMaxPieces)
                Flush();
            Add(bytes);
            return;
        }
        char* at = m_buffer.data() + m_used;
        // Bytes copied right after the last piece's grow that piece.
        bool grows = m_count > 0 && m_pieces[m_count - 1].data() + m_pieces[m_count - 1].size() == at;
        if (m_buffer.size() - m_used < bytes.size() || (!grows && m_count == kMaxPieces)) {
            Flush();
            at = m_buffer.data();
            grows = false;
        }
        std::memcpy(at, bytes.data(), bytes.size());
        m_used += bytes.size();
        if (grows)
            m_pieces[m_count - 1] = std::string_view(m_pieces[m_count - 1].data(), m_pieces[m_count - 1].size() + bytes.size());
        else
            Add(std::string_view(at, bytes.size()));
    }

    // Hands on what is left; false when `emit` stopped the writing.
    bool Finish()
    {
        if (m_count > 0)
            Flush();
        return m_ok;
    }

private:
    // As many as one gathering write takes on the systems in use.
    static constexpr size_t kMaxPieces = 1024;

    // There is room for one more piece.
    void Add(std::string_view piece) { m_pieces[m_count++] = piece; }

    void Flush()
    {
        m_ok = m_ok && m_emit(std::span<const std::string_view>(m_pieces.data(), m_count));
        m_count = 0;
        m_used = 0;
    }

    std::span<char> m_buffer;
    Emit m_emit;
    std::array<std::string_view, kMaxPieces> m_pieces;
    size_t m_count = 0;
    size_t m_used = 0;
    bool m_ok = true;
};
