#include "platform/resources.h"

#include <algorithm>
#include <cstring>

static const ResourceScript*& Script()
{
    static const ResourceScript* script = nullptr;
    return script;
}

void UseResources(const ResourceScript& script) { Script() = &script; }

const DialogTemplate* FindDialogTemplate(int id)
{
    if (const ResourceScript* script = Script()) {
        for (int i = 0; i < script->dialogCount; ++i) {
            if (script->dialogs[i]->id == id)
                return script->dialogs[i];
        }
    }
    return nullptr;
}

const MenuResource* FindMenu(int id)
{
    if (const ResourceScript* script = Script()) {
        for (int i = 0; i < script->menuCount; ++i) {
            if (script->menus[i].id == id)
                return &script->menus[i];
        }
    }
    return nullptr;
}

const IconResource* FindIcon(int id)
{
    if (const ResourceScript* script = Script()) {
        for (int i = 0; i < script->iconCount; ++i) {
            if (script->icons[i].id == id)
                return &script->icons[i];
        }
    }
    return nullptr;
}

const IconResource* ProgramIcon()
{
    const ResourceScript* script = Script();
    return script && script->iconCount > 0 ? &script->icons[0] : nullptr;
}

std::vector<const IconRendering*> FindIconRenderings(int id)
{
    std::vector<const IconRendering*> found;
    if (const ResourceScript* script = Script()) {
        for (int i = 0; i < script->iconRenderingCount; ++i) {
            if (script->iconRenderings[i].iconId == id)
                found.push_back(&script->iconRenderings[i]);
        }
    }
    return found;
}

const VersionResource* FindVersion()
{
    const ResourceScript* script = Script();
    return script ? script->version : nullptr;
}

HICON LoadIcon(int id) { return FindIcon(id) ? static_cast<HICON>(id) : 0; }

static LPCSTR FindString(UINT id)
{
    if (const ResourceScript* script = Script()) {
        for (int i = 0; i < script->stringCount; ++i) {
            if (static_cast<UINT>(script->strings[i].id) == id)
                return script->strings[i].text;
        }
    }
    return nullptr;
}

int LoadString(UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    LPCSTR text = FindString(id);
    size_t length = text ? std::min(std::strlen(text), static_cast<size_t>(size - 1)) : 0;
    if (text)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

CString LoadString(UINT id)
{
    LPCSTR text = FindString(id);
    return text ? CString(text) : CString();
}
