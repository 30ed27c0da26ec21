/*
 * Looks up the program's resources by id in one script whose address UseResources stores. The
 * finders that return a single resource scan from the front, so the first entry with a given id
 * wins, and the pointers they return lead into the script itself. The script is read anew at each
 * call, so a later UseResources takes effect at once.
 */
#include "platform/resources.h"

#include "platform/c_buffer.h"

// Returns a reference to the static pointer, so that UseResources can assign through it.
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

// The resource of `count` at `items` that has `id`, or null.
template<typename Resource>
static const Resource* FindById(const Resource* items, int count, int id)
{
    for (int i = 0; i < count; ++i) {
        if (items[i].id == id)
            return &items[i];
    }
    return nullptr;
}

const MenuResource* FindMenu(int id)
{
    const ResourceScript* script = Script();
    return script ? FindById(script->menus, script->menuCount, id) : nullptr;
}

const IconResource* FindIcon(int id)
{
    const ResourceScript* script = Script();
    return script ? FindById(script->icons, script->iconCount, id) : nullptr;
}

const IconResource* ProgramIcon()
{
    const ResourceScript* script = Script();
    return script && script->iconCount > 0 ? &script->icons[0] : nullptr;
}

std::vector<const IconRendering*> FindIconRenderings(int id)
{
    std::vector<const IconRendering*> found;
    // One icon may have several renderings, so the scan goes on past a match and keeps the
    // script's order.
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

// The handle is the resource id itself, given out only when an icon has that id.
HICON LoadIcon(int id) { return FindIcon(id) ? static_cast<HICON>(id) : 0; }

static LPCSTR FindString(UINT id)
{
    const ResourceScript* script = Script();
    const StringResource* string = script ? FindById(script->strings, script->stringCount, id) : nullptr;
    return string ? string->text : nullptr;
}

int LoadString(UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    LPCSTR text = FindString(id);
    // A missing string is copied as an empty one, so the buffer does not keep its old contents.
    // With size 10, at most 9 bytes of text fit.
    return static_cast<int>(CopyCut(text ? text : "", buffer, static_cast<size_t>(size)));
}

CString LoadString(UINT id)
{
    LPCSTR text = FindString(id);
    return text ? CString(text) : CString();
}
