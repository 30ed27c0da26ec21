// The open-file dialog on Win32: the system's common dialog.

#include "platform/file_dialog.h"
#include "platform/toolkit.h"
#include "platform/win32/toolkit_widgets.h"

using namespace win32backend;

// Whether `pattern` is "*." and a three-letter extension, such as "*.htm".
static bool IsThreeLetterExtension(std::string_view pattern)
{
    return pattern.size() == 5 && pattern.substr(0, 2) == "*." && pattern.find_first_of("*?", 2) == std::string_view::npos;
}

// The patterns as the dialog takes them. A three-letter extension also
// matches the four-letter one it begins, as it did where a long name
// answered to its short 8.3 form, so "*.htm" shows the ".html" files
// browsers export. ("?*" would also show "x.htm.bak", which the short form
// never matched.)
static std::wstring DialogPatterns(const std::string& patterns)
{
    std::string out;
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string pattern = patterns.substr(start, end - start);
        while (!pattern.empty() && pattern.front() == ' ')
            pattern.erase(pattern.begin());
        while (!pattern.empty() && pattern.back() == ' ')
            pattern.pop_back();
        if (!pattern.empty()) {
            if (!out.empty())
                out += ';';
            out += pattern;
            if (IsThreeLetterExtension(pattern))
                out += ';' + pattern + "?";
        }
        start = end + 1;
    }
    return native::Widen(out);
}

std::optional<std::string> toolkit::RunFileDialog(const FileDialogRequest& request, LPCSTR title, int& filterIndex)
{
    native::OpenFileRequest dialog;
    dialog.owner = NativeOf(request.owner);
    for (const auto& [shown, patterns] : request.filters)
        dialog.filters.emplace_back(native::Widen(shown), DialogPatterns(patterns));
    dialog.filterIndex = request.filterIndex;
    dialog.fileName = native::Widen(request.fileName);
    dialog.directory = native::Widen(request.directory);
    dialog.flags = request.flags;
    if (title)
        dialog.title = native::Widen(title);
    int inUse = filterIndex;
    std::optional<std::wstring> chosen = native::OpenFile(dialog, inUse);
    if (!chosen || chosen->empty())
        return std::nullopt;
    if (!request.filters.empty())
        filterIndex = inUse;
    return native::Narrow(*chosen);
}
