/*
 * Builds message tables at compile time from macros written as a list between BEGIN_MESSAGE_MAP
 * and END_MESSAGE_MAP. Each entry pairs a message, and for commands a code and an id, with a small
 * function that casts the target to the class and calls its member. The tables are chained through
 * functions that return the base class's map, so a lookup can walk from a class up to its root.
 */
#pragma once

// Static message tables. Each class that handles messages owns one table,
// linked to its base class's table; a message is looked up in the most
// derived table first, then in each base table in turn.

#include "platform/types.h"

class CCmdTarget;

using MessageHandler = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

// The field order matters: the entry macros below fill it by position.
struct MessageEntry {
    UINT message;      // 0 ends the table
    WORD code;         // WM_COMMAND only: the notification code
    WORD id;           // WM_COMMAND only: the control or command id
    MessageHandler handler;
};

struct MessageMap {
    // A function rather than a pointer to the map, because each map is a static inside its class's
    // GetThisMessageMap and is reached only by calling it.
    const MessageMap* (*base)(); // null for the root table
    const MessageEntry* entries;
};

// Leaves the access at protected, so members declared after it need their own access label. The
// override needs a base class with a virtual GetMessageMap.
#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const MessageMap* GetThisMessageMap();      \
    const MessageMap* GetMessageMap() const override;

// Opens a function body and an array that END_MESSAGE_MAP must close. The two aliases let the
// later macros name the class and its base without being given them again.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const MessageEntry entries[] = {

// Adds the entry with message 0 that ends the table, then links the map to the base class, which
// must have a GetThisMessageMap of its own.
#define END_MESSAGE_MAP()                                                             \
            { 0, 0, 0, nullptr }                                                      \
        };                                                                            \
        static const MessageMap map = {                                               \
            &TheBaseClass::GetThisMessageMap, entries };                               \
        return &map;                                                                  \
    }

// The unary plus turns the lambda, which captures nothing, into a plain function pointer. It
// stands inside a member function of the class, so it may call protected and private handlers. The
// static_cast is unchecked: a table's handlers must only be given targets of that class or one
// derived from it. A comma in `body` has to be inside parentheses, or the macro would see two
// arguments.
#define LW_HANDLER(body) \
    +[](CCmdTarget* target, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam) -> LRESULT { \
        [[maybe_unused]] auto* self = static_cast<ThisClass*>(target);                                    \
        body                                                                                               \
    }

// Window messages.
#define ON_WM_PAINT() { WM_PAINT, 0, 0, LW_HANDLER(self->OnPaint(); return 0;) },
// The entry macros end in their own comma, so a table lists them with nothing in between.
#define ON_WM_DESTROY() { WM_DESTROY, 0, 0, LW_HANDLER(self->OnDestroy(); return 0;) },
#define ON_WM_NCDESTROY() { WM_NCDESTROY, 0, 0, LW_HANDLER(self->OnNcDestroy(); return 0;) },
#define ON_WM_CLOSE() { WM_CLOSE, 0, 0, LW_HANDLER(self->OnClose(); return 0;) },
// Passes on the handler's own result, where the other entries return 0.
#define ON_WM_QUERYENDSESSION() { WM_QUERYENDSESSION, 0, 0, LW_HANDLER(return self->OnQueryEndSession();) },
#define ON_WM_ENDSESSION() { WM_ENDSESSION, 0, 0, LW_HANDLER(self->OnEndSession(static_cast<BOOL>(wParam)); return 0;) },
#define ON_WM_DRAWCLIPBOARD() { WM_DRAWCLIPBOARD, 0, 0, LW_HANDLER(self->OnDrawClipboard(); return 0;) },
// The second window handle is taken from the low word of lParam alone.
#define ON_WM_CHANGECBCHAIN() \
    { WM_CHANGECBCHAIN, 0, 0, LW_HANDLER(self->OnChangeCbChain(static_cast<HWND>(wParam), static_cast<HWND>(LOWORD(lParam))); return 0;) },

// Commands and control notifications, which arrive as WM_COMMAND.
#define ON_COMMAND(id, memberFn) { WM_COMMAND, 0, static_cast<WORD>(id), LW_HANDLER(self->memberFn(); return 0;) },
// The same control can have several entries, told apart by their code.
#define ON_NOTIFY_CODE(code, id, memberFn) \
    { WM_COMMAND, static_cast<WORD>(code), static_cast<WORD>(id), LW_HANDLER(self->memberFn(); return 0;) },
#define ON_BN_CLICKED(id, memberFn) ON_NOTIFY_CODE(BN_CLICKED, id, memberFn)
#define ON_LBN_SELCHANGE(id, memberFn) ON_NOTIFY_CODE(LBN_SELCHANGE, id, memberFn)
#define ON_LBN_DBLCLK(id, memberFn) ON_NOTIFY_CODE(LBN_DBLCLK, id, memberFn)
