#pragma once

// Dialog templates: a dialog's caption, frame, font and controls, with
// positions and sizes in dialog units of the template's font.

#include "platform/types.h"

// Window styles.
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD DS_SETFONT = 0x00000040;

// Control styles.
constexpr DWORD SS_LEFT = 0x00000000;
constexpr DWORD SS_ICON = 0x00000003;
constexpr DWORD BS_PUSHBUTTON = 0x00000000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x00000001;
constexpr DWORD BS_AUTOCHECKBOX = 0x00000003;
constexpr DWORD ES_LEFT = 0x00000000;
constexpr DWORD ES_AUTOHSCROLL = 0x00000080;
constexpr DWORD LBS_NOTIFY = 0x00000001;
constexpr DWORD LBS_SORT = 0x00000002;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x00000100;
constexpr DWORD CBS_DROPDOWN = 0x00000002;
constexpr DWORD CBS_AUTOHSCROLL = 0x00000040;
constexpr DWORD CBS_SORT = 0x00000100;

enum class ControlKind {
    Label,
    Icon,
    PushButton,
    CheckBox,
    Edit,
    ListBox,
    ComboBox,
};

struct DialogItem {
    int id;            // -1 for items that need no id
    ControlKind kind;
    LPCSTR text;       // for an icon: ignored (see iconId)
    int x, y, width, height;
    DWORD style;
    int iconId = 0;    // for ControlKind::Icon
};

struct DialogTemplate {
    int id;
    LPCSTR caption;
    int x, y, width, height;
    DWORD style;
    LPCSTR fontName;
    int pointSize;
    int menuId;        // 0 when the dialog has no menu
    const DialogItem* items;
    int itemCount;
};
