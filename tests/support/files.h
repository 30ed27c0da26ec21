#pragma once

// Whole files written and read back as bytes, for tests that look at what
// the program wrote.

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// Replaces what the file holds with `bytes`, making the file when missing.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// No value when the file cannot be read.
inline std::optional<std::string> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}
