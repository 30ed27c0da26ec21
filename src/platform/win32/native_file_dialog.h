#pragma once

// The system's open-file dialog, in plain C++ types. Private to the Win32
// backend.

#include "platform/win32/native_window.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace win32 {

struct OpenFileRequest {
    Handle owner = 0;
    std::vector<std::pair<std::wstring, std::wstring>> filters; // shown name, patterns
    int filterIndex = 1;
    std::wstring fileName;
    std::wstring directory;
    std::uint32_t flags = 0;
    std::optional<std::wstring> title;
};
// The chosen full path, or none for Cancel; `filterIndex` is the filter in use.
std::optional<std::wstring> OpenFile(const OpenFileRequest& request, int& filterIndex);

}
