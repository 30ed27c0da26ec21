/*
 * Keeps one process-wide map from handle to WindowRecord, which the functions here share. Register
 * picks a free handle and stores a copy of the record under it, and the lookups and lists read the
 * map by handle, kind or parent. Notify goes through it from a control to its parent, which gets
 * the code as a WM_COMMAND message.
 */
#include "platform/window_table.h"

#include "platform/window.h"

#include <map>

namespace windowing {

static std::map<HWND, WindowRecord>& Records()
{
    static std::map<HWND, WindowRecord> records;
    return records;
}

// Handles go round from 0x0100 to 0xFFFE: 0 means "no window" and 0xFFFF
// is reserved, so neither is ever handed out.
static HWND NextFreeHandle()
{
    static HWND next = 0x0100;
    auto& records = Records();
    // The range holds 0xFFFE - 0x0100 + 1 = 0xFEFF handles, fewer than the tries, so each one is
    // looked at before 0 is returned.
    for (int tries = 0; tries < 0xFFFF; ++tries) {
        HWND candidate = next++;
        if (next == 0xFFFF)
            next = 0x0100;
        if (!records.count(candidate))
            return candidate;
    }
    return 0;
}

HWND Register(const WindowRecord& record)
{
    HWND handle = NextFreeHandle();
    if (handle == 0)
        return 0;
    WindowRecord stored = record;
    stored.handle = handle;
    Records().emplace(handle, stored);
    return handle;
}

bool TakesFocus(const DialogItem& item) { return item.kind != ControlKind::Label && item.kind != ControlKind::Icon; }

HWND RegisterControl(const DialogItem& item, HWND dialog)
{
    WindowRecord control;
    control.kind = WindowKind::Control;
    control.controlKind = item.kind;
    control.tabStop = TakesFocus(item) && (item.style & WS_TABSTOP);
    control.style = item.style;
    control.parent = dialog;
    control.id = item.id;
    return Register(control);
}

void Unregister(HWND handle) { Records().erase(handle); }

WindowRecord* Find(HWND handle)
{
    auto& records = Records();
    auto it = records.find(handle);
    // A std::map does not move its entries, so the pointer holds while other windows come and go,
    // until this handle is unregistered.
    return it == records.end() ? nullptr : &it->second;
}

WindowRecord* FindControl(HWND handle, ControlKind kind)
{
    WindowRecord* record = Find(handle);
    return record && record->kind == WindowKind::Control && record->controlKind == kind ? record : nullptr;
}

std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> children;
    // Records come in handle order, which is the order of creation only until the numbers have
    // gone round.
    for (auto& [handle, record] : Records()) {
        if (record.kind == WindowKind::Control && record.parent == parent)
            children.push_back(handle);
    }
    return children;
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    for (auto& [handle, record] : Records()) {
        if (record.kind == WindowKind::TopLevel)
            windows.push_back(handle);
    }
    return windows;
}

void Notify(HWND control, WORD code)
{
    WindowRecord* record = Find(control);
    if (!record || record->kind != WindowKind::Control)
        return;
    SendMessage(record->parent, WM_COMMAND, static_cast<WPARAM>(record->id), MAKELPARAM(control, code));
}

}
