#pragma once

// A 64-bit digest of bytes (FNV-1a): enough to tell a text seen before from
// another, and a change written whole from one cut short. The clipboard takes
// one of each copy's text as it comes (clipboard.h's ClipboardTextDigest),
// which the program keeps in the list's record. Not a defence against anyone
// crafting a collision; nothing here needs one.

#include <cstdint>
#include <string_view>

class TextDigest {
public:
    void Add(std::string_view bytes)
    {
        for (unsigned char byte : bytes) {
            m_value ^= byte;
            m_value *= 0x100000001b3ULL;
        }
    }
    std::uint64_t Value() const { return m_value; }

    static std::uint64_t Of(std::string_view bytes)
    {
        TextDigest digest;
        digest.Add(bytes);
        return digest.Value();
    }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ULL;
};
