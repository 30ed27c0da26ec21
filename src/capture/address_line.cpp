#include "capture/address_line.h"

static std::string_view WithoutQuotes(std::string_view line)
{
    if (!line.empty() && line.front() == '"')
        line.remove_prefix(1);
    if (!line.empty() && line.back() == '"')
        line.remove_suffix(1);
    return line;
}

bool EntryForLine(std::string_view line, std::string& entry)
{
    if (line.find("://") != std::string_view::npos) {
        line = WithoutQuotes(line);
        // Whatever stands before the address is dropped up to the space
        // nearest to it; text after the address stays.
        size_t mark = line.find("://");
        if (mark != std::string_view::npos && mark > 0) {
            size_t space = line.rfind(' ', mark - 1);
            if (space != std::string_view::npos)
                line.remove_prefix(space + 1);
        }
        entry.assign(line);
        return true;
    }
    if (line.find('@') != std::string_view::npos && line.find('.') != std::string_view::npos) {
        line = WithoutQuotes(line);
        entry.clear();
        if (line.find("mailto") == std::string_view::npos)
            entry = "mailto:";
        entry.append(line);
        return true;
    }
    return false;
}
