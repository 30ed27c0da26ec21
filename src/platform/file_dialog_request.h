#pragma once

// What the open-file dialog is asked to show: GetOpenFileName's request as
// the toolkit, or a test standing in for the user, gets it. Private to the
// platform layer.

#include "platform/types.h"

#include <string>
#include <string_view>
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

// One pattern of a filter as the toolkit is to match it. Patterns match as
// on the systems such filter lists were written for, where a long name also
// answered to its short 8.3 form: "*.*" is every file, not only the names
// with a dot, and a three-letter extension also matches the longer ones it
// begins, so "*.htm" shows the ".html" files that browsers export (but not
// "x.htm.bak", which the short form never matched).
struct FilterPattern {
    enum class Kind {
        AsWritten,
        EveryFile,      // "*.*"
        ShortExtension, // "*." and three characters that are no wildcard
    };
    Kind kind;
    std::string pattern; // as written, without the spaces around it
};

// The patterns of a filter, separated by ';'; empty ones are left out.
std::vector<FilterPattern> FilterPatterns(std::string_view patterns);
