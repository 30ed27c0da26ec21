#pragma once

// What the open-file dialog is asked to show: GetOpenFileName's request as
// the toolkit, or a test standing in for the user, gets it. Private to the
// platform layer.

#include "platform/types.h"

#include <string>
#include <utility>
#include <vector>

struct FileDialogRequest {
    HWND owner;
    std::vector<std::pair<std::string, std::string>> filters; // shown name, patterns
    int filterIndex;        // 1-based
    std::string fileName;   // the name the dialog starts with
    std::string directory;  // the directory it opens in
    DWORD flags;
};
