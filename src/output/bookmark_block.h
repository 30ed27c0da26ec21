#pragma once

// The text one save appends to the bookmark file: plain bytes with CR LF line
// ends and no escaping, so an address or description goes in exactly as it is.

#include "platform/cstring.h"

#include <vector>

// The line written for one entry, CR LF included. An entry starting with "<"
// is taken as a finished bookmark line and written as it is; any other entry
// becomes <DT><A HREF="entry">description</A>, where an entry without a
// description shows the entry itself followed by a blank.
CString BookmarkLine(const CString& entry);

// A rule line "<HR>" and then the line of every entry, in order.
CString BookmarkBlock(const std::vector<CString>& entries);
