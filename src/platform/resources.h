#pragma once

// The program's resources: dialog templates, menus, icons and strings, handed
// to the platform once at start-up and looked up by id afterwards.

#include "platform/cstring.h"
#include "platform/dialog_template.h"

#include <vector>

struct MenuItem {
    LPCSTR text;
    int commandId;     // 0 for a popup that holds the following items
    int popupItemCount;
};

struct MenuResource {
    int id;
    const MenuItem* items; // each popup followed by its items
    int itemCount;
};

// A small picture: one character per pixel, each a hex digit naming one of
// the sixteen standard colours, '.' for transparent.
struct IconResource {
    int id;
    int width, height;
    const char* const* rows;
};

// An icon drawn anew at another size, as a PNG file (which says its size),
// for the title bars, task bars and dense screens of today's desktops.
struct IconRendering {
    int iconId;
    const unsigned char* png;
    int length;
};

struct StringResource {
    int id;
    LPCSTR text;
};

// What the program says of itself when asked from the command line.
struct VersionResource {
    LPCSTR productName;
    LPCSTR productVersion;
    LPCSTR description; // one sentence on what the program does
};

struct ResourceScript {
    const DialogTemplate* const* dialogs;
    int dialogCount;
    const MenuResource* menus;
    int menuCount;
    const IconResource* icons;
    int iconCount;
    const StringResource* strings;
    int stringCount;
    const IconRendering* iconRenderings = nullptr;
    int iconRenderingCount = 0;
    const VersionResource* version = nullptr;
};

// Kept by address: `script` must outlive every lookup. Before it is given,
// every lookup finds nothing.
void UseResources(const ResourceScript& script);
// Each null when there is no such resource.
const DialogTemplate* FindDialogTemplate(int id);
const MenuResource* FindMenu(int id);
const IconResource* FindIcon(int id);
// The program's own icon, as a desktop shows it: the first icon resource.
const IconResource* ProgramIcon();
std::vector<const IconRendering*> FindIconRenderings(int id);
const VersionResource* FindVersion(); // null when the program has none
HICON LoadIcon(int id); // 0 when there is no such icon

// Copies string resource `id` into `buffer` (at most size - 1 bytes and a
// NUL); returns the number of bytes copied, 0 when there is no such string.
int LoadString(UINT id, LPSTR buffer, int size);
// Empty when there is no such string.
CString LoadString(UINT id);

constexpr UINT AFX_IDS_APP_TITLE = 57344;
