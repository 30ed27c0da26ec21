/*
 * Builds up the program's resources as constant tables, from single controls, menu entries and
 * strings to one script object that ProgramResources hands out. Most tables travel as a pointer
 * with a count taken by std::size, so a new row in an existing table needs no count changed. A new
 * table takes effect only once a table reachable from kScript names it. All of them have static
 * storage, so the pointers between them hold for the whole run.
 */
#include "window/resource_script.h"

#include "platform/app.h"
#include "window/resource_ids.h"

#include "window/icon_renderings.inc"
#include "window/main_icon.inc"

#include <iterator>

namespace {

// Every control in both item tables starts from these two bits; a row without them would describe
// a control that is neither a child of its dialog nor visible.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Row order matters: by the Win32 convention it is the tab order, and a label's mnemonic goes to
// the control after it, so each label stands directly before its field. The right edges meet at
// 332 of the dialog's 339 units: 5 + 327 for the list, 282 + 50 for Save and Exit, 285 + 47 for
// the update button.
const DialogItem kMainItems[] = {
    { -1, ControlKind::Label, "Curren&t HTML File", 6, 6, 60, 8, kChild | SS_LEFT | WS_GROUP },
    { IDC_CURRENT_FILE, ControlKind::ComboBox, "", 6, 20, 227, 81, kChild | CBS_DROPDOWN | CBS_SORT | WS_VSCROLL | WS_TABSTOP },
    { -1, ControlKind::Label, "&Caught URLS", 6, 39, 52, 8, kChild | SS_LEFT | WS_GROUP },
    { IDC_URL_LIST, ControlKind::ListBox, "", 5, 51, 327, 101,
        kChild | LBS_NOTIFY | LBS_SORT | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_VSCROLL | WS_TABSTOP },
    { -1, ControlKind::Label, "D&escription", 6, 158, 85, 10, kChild | SS_LEFT | WS_GROUP },
    { IDC_DESCRIPTION, ControlKind::Edit, "", 5, 175, 273, 13, kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP },
    { IDOK, ControlKind::PushButton, "&Save", 282, 9, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP },
    { IDCANCEL, ControlKind::PushButton, "E&xit", 282, 25, 50, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP },
    { IDC_UPDATE_DESC, ControlKind::PushButton, "&Updt. Desc.", 285, 174, 47, 14, kChild | BS_DEFPUSHBUTTON | WS_TABSTOP },
    { IDC_BROWSE, ControlKind::PushButton, "...", 235, 20, 12, 12, kChild | BS_PUSHBUTTON | WS_TABSTOP },
    { IDC_DELETE, ControlKind::PushButton, "&Delete", 285, 154, 27, 14, kChild | BS_PUSHBUTTON | WS_TABSTOP },
    { IDC_BEEP, ControlKind::CheckBox, "&Beep", 119, 38, 35, 10, kChild | BS_AUTOCHECKBOX | WS_TABSTOP },
};

const DialogTemplate kMainDialog = {
    IDD_MAIN, "Linkweir", 0, 0, 339, 194,
    WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_SETFONT,
    "MS Sans Serif", 8, IDR_MAINFRAME,
    kMainItems, static_cast<int>(std::size(kMainItems)),
};

// The version in the label is a literal of its own, apart from the LINKWEIR_VERSION in kVersion,
// so a new version number must be entered here too.
const DialogItem kAboutItems[] = {
    { -1, ControlKind::Icon, "", 11, 17, 18, 20, kChild | SS_ICON, IDR_MAINFRAME },
    { -1, ControlKind::Label, "Linkweir 1.2", 40, 10, 119, 8, kChild | SS_LEFT | WS_GROUP },
    { IDOK, ControlKind::PushButton, "OK", 183, 6, 32, 14, kChild | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP },
};

const DialogTemplate kAboutDialog = {
    IDD_ABOUTBOX, "About Linkweir", 34, 22, 230, 45,
    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
    "MS Sans Serif", 8, 0,
    kAboutItems, static_cast<int>(std::size(kAboutItems)),
};

const DialogTemplate* const kDialogs[] = { &kMainDialog, &kAboutDialog };

// A flat list: a popup has command 0 and the count of the entries that follow it as its own, so
// File takes the one row after it and Help the last.
const MenuItem kMainMenuItems[] = {
    { "&File", 0, 1 },
    { "E&xit", ID_APP_EXIT, 0 },
    { "&Help", 0, 1 },
    { "&About Linkweir...", ID_APP_ABOUT, 0 },
};

const MenuResource kMenus[] = {
    { IDR_MAINFRAME, kMainMenuItems, static_cast<int>(std::size(kMainMenuItems)) },
};

const IconResource kIcons[] = {
    { IDR_MAINFRAME, 32, 32, kMainIconRows },
};

// The 32 by 32 size is the picture above, in its sixteen colours.
const IconRendering kIconRenderings[] = {
    { IDR_MAINFRAME, kIcon16Png, static_cast<int>(sizeof kIcon16Png) },
    { IDR_MAINFRAME, kIcon48Png, static_cast<int>(sizeof kIcon48Png) },
    { IDR_MAINFRAME, kIcon64Png, static_cast<int>(sizeof kIcon64Png) },
    { IDR_MAINFRAME, kIcon128Png, static_cast<int>(sizeof kIcon128Png) },
};

const StringResource kStrings[] = {
    { IDS_APP_TITLE, "Linkweir" },
    { IDS_FILE_FILTER, "HTML Files(*.HTM)|*.htm|Text Files(*.TXT)|*.txt|All Files (*.*)|*.*|" },
    // What the "..." button does, for screen readers and as its tip.
    { IDC_BROWSE, "Browse for the HTML file" },
};

const VersionResource kVersion = {
    "Linkweir", LINKWEIR_VERSION,
    "Catches the web and mail addresses you copy into a list and appends them to an HTML bookmark file.",
};

// Filled by position, so the order of the pairs must match the struct's fields.
const ResourceScript kScript = {
    kDialogs, static_cast<int>(std::size(kDialogs)),
    kMenus, static_cast<int>(std::size(kMenus)),
    kIcons, static_cast<int>(std::size(kIcons)),
    kStrings, static_cast<int>(std::size(kStrings)),
    kIconRenderings, static_cast<int>(std::size(kIconRenderings)),
    &kVersion,
};

}

const ResourceScript& ProgramResources() { return kScript; }
