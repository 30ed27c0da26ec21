#pragma once

// Whole files written and read back as bytes, for tests that look at what
// the program wrote. Names are UTF-8, as the program's file calls take them.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

// Replaces what the file holds with `bytes`, making the file when missing.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc) << bytes;
}

// No value when the file cannot be read.
inline std::optional<std::string> ReadBytes(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}
