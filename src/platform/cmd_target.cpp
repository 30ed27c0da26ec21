/*
 * Finds and runs message handlers through a chain of static tables. A search starts at the map the
 * virtual GetMessageMap returns and climbs through each map's base function until an entry fits.
 * Command dispatch is that search for WM_COMMAND, then a call of the entry's handler.
 */
#include "platform/cmd_target.h"

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    // A zero message ends a table, so this root table is empty, and its null base stops the climb.
    static const MessageEntry entries[] = { { 0, 0, 0, nullptr } };
    static const MessageMap map = { nullptr, entries };
    return &map;
}

const MessageMap* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const MessageEntry* CCmdTarget::FindMessageEntry(UINT message, WORD code, WORD id) const
{
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const MessageEntry* entry = map->entries; entry->message != 0; ++entry) {
            if (entry->message != message)
                continue;
            if (message == WM_COMMAND && (entry->code != code || entry->id != id))
                continue;
            return entry;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, WORD code, LPARAM lParam)
{
    const MessageEntry* entry = FindMessageEntry(WM_COMMAND, code, static_cast<WORD>(id));
    if (!entry)
        return FALSE;
    entry->handler(this, static_cast<WPARAM>(id), lParam);
    return TRUE;
}
