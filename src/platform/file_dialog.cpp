#include "platform/file_dialog.h"

#include "platform/c_buffer.h"
#include "platform/file.h"
#include "platform/interceptor.h"
#include "platform/toolkit.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A short name's extension held neither wildcard, nor '[' (no character of
// a short name, and a set in the toolkits' patterns), so a pattern with one
// is taken as written.
static bool IsShortExtension(std::string_view pattern)
{
    return pattern.size() == 5 && pattern.substr(0, 2) == "*." && pattern.find_first_of("*?[", 2) == std::string_view::npos;
}

std::vector<FilterPattern> FilterPatterns(std::string_view patterns)
{
    std::vector<FilterPattern> out;
    constexpr std::string_view kSpace = " \t\r\n\v\f";
    size_t start = 0;
    while (start <= patterns.size()) {
        size_t end = std::min(patterns.find(';', start), patterns.size());
        std::string_view pattern = patterns.substr(start, end - start);
        start = end + 1;
        size_t first = pattern.find_first_not_of(kSpace);
        if (first == std::string_view::npos)
            continue;
        pattern = pattern.substr(first, pattern.find_last_not_of(kSpace) - first + 1);
        FilterPattern::Kind kind = pattern == "*.*" ? FilterPattern::Kind::EveryFile
            : IsShortExtension(pattern)             ? FilterPattern::Kind::ShortExtension
                                                    : FilterPattern::Kind::AsWritten;
        out.push_back({ kind, std::string(pattern) });
    }
    return out;
}

static std::vector<std::pair<std::string, std::string>> FiltersOf(LPCSTR list)
{
    std::vector<std::pair<std::string, std::string>> filters;
    if (!list)
        return filters;
    while (*list) {
        std::string shown = list;
        list += shown.size() + 1;
        std::string patterns = list;
        // Steps over the pattern's NUL only when the pattern is not empty. For a list that ends
        // after a shown name, "All\0\0", the pointer stays on the closing NUL and the loop ends
        // instead of reading past it.
        list += patterns.size() + (*list ? 1 : 0);
        filters.emplace_back(std::move(shown), std::move(patterns));
    }
    return filters;
}

BOOL GetOpenFileName(OPENFILENAME* ofn)
{
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAME) || !ofn->lpstrFile || ofn->nMaxFile == 0)
        return FALSE;

    FileDialogRequest request;
    request.owner = ofn->hwndOwner;
    request.filters = FiltersOf(ofn->lpstrFilter);
    int filterCount = static_cast<int>(request.filters.size());
    // An index of 0 or past the last filter becomes 1, even when there are no filters.
    request.filterIndex = ofn->nFilterIndex >= 1 && static_cast<int>(ofn->nFilterIndex) <= filterCount
        ? static_cast<int>(ofn->nFilterIndex) : 1;
    // strnlen keeps the read inside the buffer when the caller's text has no NUL.
    request.fileName = std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.directory = ofn->lpstrInitialDir && *ofn->lpstrInitialDir ? ofn->lpstrInitialDir : FullPath(".");
    request.flags = ofn->Flags;

    int filterIndex = request.filterIndex;
    // The outer optional is empty when nobody answered, so the real dialog runs; an empty inner
    // one is a Cancel.
    std::optional<std::optional<std::string>> answer;
    if (Interceptor* interceptor = ActiveInterceptor())
        answer = interceptor->AnswerFileDialog(request);
    std::optional<std::string> path = answer ? *answer : toolkit::RunFileDialog(request, ofn->lpstrTitle, filterIndex);
    // A path as long as nMaxFile is refused too, since its NUL needs a byte.
    if (!path || path->empty() || path->size() >= ofn->nMaxFile)
        return FALSE;

    CopyCut(*path, ofn->lpstrFile, ofn->nMaxFile);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
        CopyCut(path->substr(FileNameStart(*path)), ofn->lpstrFileTitle, ofn->nMaxFileTitle);
    if (filterCount > 0)
        ofn->nFilterIndex = static_cast<DWORD>(filterIndex);
    if (!(ofn->Flags & OFN_NOCHANGEDIR)) {
        // One that cannot be entered leaves the current directory as it was.
        EnterDirectoryOf(*path);
    }
    return TRUE;
}
