#pragma once

// What the file dialog asks of the system about the path it hands back.
// Provided per system (posix/file_system.cpp); private to the platform layer.

#include <string>

// The last part of `path`, after its last directory separator.
std::string FileNameOf(const std::string& path);

// Makes the directory holding `path` the current one; false, the current
// directory unchanged, when it cannot be entered.
bool EnterDirectoryOf(const std::string& path);
