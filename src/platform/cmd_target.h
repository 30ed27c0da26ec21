#pragma once

// The root of every class that receives messages or commands through a
// message table: windows and the application object.

#include "platform/message_map.h"

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler for a command (or control notification) from this
    // object's tables. Returns TRUE when one was found.
    virtual BOOL OnCmdMsg(UINT id, WORD code, LPARAM lParam);

    // Finds the table entry for a message, searching base tables after the
    // derived one; null when no table handles it.
    const MessageEntry* FindMessageEntry(UINT message, WORD code, WORD id) const;

protected:
    virtual const MessageMap* GetMessageMap() const;
    static const MessageMap* GetThisMessageMap();
};
