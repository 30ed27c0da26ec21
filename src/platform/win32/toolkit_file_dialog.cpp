// The open-file dialog on Win32: the system's common dialog.

#include "platform/file_dialog.h"
#include "platform/file_dialog_request.h"
#include "platform/toolkit.h"
#include "platform/win32/native_file_dialog.h"
#include "platform/win32/toolkit_widgets.h"

using namespace win32;

// The patterns as the dialog takes them, matching as FilterPatterns says:
// the system's own "*.*" is every file already, and "*.htm?" the four-letter
// extensions "*.htm" begins.
static std::wstring DialogPatterns(const std::string& patterns)
{
    std::string out;
    for (const FilterPattern& pattern : FilterPatterns(patterns)) {
        if (!out.empty())
            out += ';';
        out += pattern.pattern;
        if (pattern.kind == FilterPattern::Kind::ShortExtension)
            out += ';' + pattern.pattern + "?";
    }
    return win32::Utf16ForDisplay(out);
}

std::optional<std::string> toolkit::RunFileDialog(const FileDialogRequest& request, LPCSTR title, int& filterIndex)
{
    win32::OpenFileRequest dialog;
    dialog.owner = NativeOf(request.owner);
    for (const auto& [shown, patterns] : request.filters)
        dialog.filters.emplace_back(win32::Utf16ForDisplay(shown), DialogPatterns(patterns));
    dialog.filterIndex = request.filterIndex;
    // Names the system must find as they stand: one that is no UTF-8 starts
    // the dialog empty, in the current directory.
    dialog.fileName = win32::Utf16Of(request.fileName).value_or(std::wstring());
    dialog.directory = win32::Utf16Of(request.directory).value_or(std::wstring());
    dialog.flags = request.flags;
    if (title)
        dialog.title = win32::Utf16ForDisplay(title);
    int inUse = filterIndex;
    std::optional<std::wstring> chosen = win32::OpenFile(dialog, inUse);
    if (!chosen || chosen->empty())
        return std::nullopt;
    if (!request.filters.empty())
        filterIndex = inUse;
    return win32::Utf8Of(*chosen);
}
