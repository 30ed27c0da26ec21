#include "output/bookmark_block.h"

#include "entries/entry_text.h"

#include <string_view>

namespace {

constexpr std::string_view kRuleLine = "<HR>\r\n";
constexpr std::string_view kLineEnd = "\r\n";
// The closing tag after a description: the description brings its own blank.
constexpr std::string_view kClosingTag = kBookmarkLineEnd.substr(1);

// Hands the pieces of the entry's line to `emit` in order, so that measuring
// a block and filling it follow the same rule.
template <typename Emit>
void ForEachLinePiece(const CString& entry, Emit&& emit)
{
    std::string_view text = entry.view();
    if (!text.empty() && text.front() == '<') {
        emit(text);
        emit(kLineEnd);
        return;
    }

    std::string_view description = DescriptionOf(text);
    emit(kBookmarkLinePrefix);
    emit(text);
    emit(kBookmarkLineMiddle);
    if (description.empty()) {
        emit(text);
        emit(kBookmarkLineEnd);
    } else {
        emit(description);
        emit(kClosingTag);
    }
    emit(kLineEnd);
}

size_t LineLength(const CString& entry)
{
    size_t length = 0;
    ForEachLinePiece(entry, [&length](std::string_view piece) { length += piece.size(); });
    return length;
}

void AppendLine(CString& out, const CString& entry)
{
    ForEachLinePiece(entry, [&out](std::string_view piece) { out += piece; });
}

} // namespace

CString BookmarkLine(const CString& entry)
{
    CString line;
    line.Reserve(static_cast<int>(LineLength(entry)));
    AppendLine(line, entry);
    return line;
}

CString BookmarkBlock(const std::vector<CString>& entries)
{
    size_t length = kRuleLine.size();
    for (const CString& entry : entries)
        length += LineLength(entry);

    CString block;
    block.Reserve(static_cast<int>(length));
    block += kRuleLine;
    for (const CString& entry : entries)
        AppendLine(block, entry);
    return block;
}
