// The open-file dialog: the system's common dialog.

#include "platform/win32/native_file_dialog.h"

#include "platform/win32/native_handles.h"

#include <commdlg.h>

#include <algorithm>
#include <cstring>

namespace win32 {

std::optional<std::wstring> OpenFile(const OpenFileRequest& request, int& filterIndex)
{
    // Pairs of texts, each ended by a zero, with one more zero after the last: "Text" and "*.txt"
    // give Text, zero, *.txt, zero, zero. The zeros are added as characters, since a literal "\0"
    // would append nothing.
    std::wstring filter;
    for (const auto& [shown, patterns] : request.filters) {
        filter += shown;
        filter += L'\0';
        filter += patterns;
        filter += L'\0';
    }
    filter += L'\0';
    std::vector<wchar_t> file(32768, L'\0');
    // The buffer carries the suggested name in and the chosen path out. A name of 40000 characters
    // is cut to 32767, which leaves the last zero in place.
    size_t start = std::min(request.fileName.size(), file.size() - 1);
    std::memcpy(file.data(), request.fileName.data(), start * sizeof(wchar_t));

    OPENFILENAMEW dialog {};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = request.owner ? GetAncestor(Hwnd(request.owner), GA_ROOT) : nullptr;
    dialog.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
    // Filters are counted from 1.
    dialog.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrInitialDir = request.directory.empty() ? nullptr : request.directory.c_str();
    dialog.lpstrTitle = request.title ? request.title->c_str() : nullptr;
    // The layer changes the current directory itself, in its own way.
    dialog.Flags = request.flags | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // Cancel and a failure of the dialog both end here, with `filterIndex` left as it was.
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt;
    filterIndex = static_cast<int>(dialog.nFilterIndex);
    return std::wstring(file.data());
}

}
