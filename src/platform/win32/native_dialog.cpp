// Dialogs from in-memory templates: the layer's dialog as the dialog
// manager takes it, with its menu and the program's icon.

#include "platform/win32/native_window.h"

#include "platform/win32/native_handles.h"

#include <cstring>

namespace win32 {

namespace {

// An in-memory extended dialog template, DWORD-aligned as the dialog
// manager requires.
class TemplateWriter {
public:
    void Word(WORD value) { Raw(&value, sizeof(value)); }
    void DWord(DWORD value) { Raw(&value, sizeof(value)); }
    void Short(short value) { Raw(&value, sizeof(value)); }
    void Byte(BYTE value) { Raw(&value, sizeof(value)); }
    // The terminating zero goes along, as the reader finds the next field by it: "OK" takes 6
    // bytes and an empty text 2.
    void String(const std::wstring& text) { Raw(text.c_str(), (text.size() + 1) * sizeof(wchar_t)); }
    // Pads with zeros up to a multiple of four, counted from the start of the template: 30 bytes
    // become 32. That holds in memory too, because the finished copy starts on a DWORD.
    void Align()
    {
        while (m_bytes.size() % 4)
            m_bytes.push_back(0);
    }
    // Copies the bytes into DWORDs, rounding up: 30 bytes need (30 + 3) / 4 = 8 of them, and the
    // two bytes left over stay zero.
    std::vector<DWORD> Aligned() const
    {
        std::vector<DWORD> words((m_bytes.size() + 3) / 4);
        std::memcpy(words.data(), m_bytes.data(), m_bytes.size());
        return words;
    }

private:
    void Raw(const void* data, size_t size)
    {
        auto* bytes = static_cast<const unsigned char*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
    }
    std::vector<unsigned char> m_bytes;
};

// The predefined atoms by which a template names the system's control classes without spelling
// them out.
WORD ClassAtom(ControlClass kind)
{
    switch (kind) {
    case ControlClass::Button:
        return 0x0080;
    case ControlClass::Edit:
        return 0x0081;
    case ControlClass::Static:
        return 0x0082;
    case ControlClass::ListBox:
        return 0x0083;
    case ControlClass::ComboBox:
        return 0x0085;
    }
    return 0x0082;
}

// Writes the fields in the order and widths of DLGTEMPLATEEX. They are packed and the texts vary
// in length, so a field left out or of another width shifts everything after it.
std::vector<DWORD> BuildTemplate(const DialogSpec& layout)
{
    TemplateWriter out;
    out.Word(1);      // version
    out.Word(0xFFFF); // extended
    out.DWord(0);     // help id
    out.DWord(0);     // extended style
    out.DWord(layout.style);
    // The dialog manager reads exactly this many control records, so it has to match the loop
    // below.
    out.Word(static_cast<WORD>(layout.controls.size()));
    // Positions and sizes are in dialog units, which the manager scales by the font, not in
    // pixels.
    out.Short(static_cast<short>(layout.x));
    out.Short(static_cast<short>(layout.y));
    out.Short(static_cast<short>(layout.width));
    out.Short(static_cast<short>(layout.height));
    out.Word(0); // no menu: it is set once the dialog exists
    out.String(DialogClassName());
    out.String(layout.caption);
    // The manager reads the font fields only when the style has DS_SETFONT, so layout.style must
    // carry it; without it they would be taken for the start of the first control.
    out.Word(static_cast<WORD>(layout.pointSize));
    out.Word(FW_NORMAL);
    out.Byte(FALSE);
    out.Byte(DEFAULT_CHARSET);
    out.String(layout.fontName);
    for (const ControlSpec& control : layout.controls) {
        // Each control record must start on a DWORD boundary, and the text before it can end
        // anywhere.
        out.Align();
        out.DWord(0); // help id
        out.DWord(control.exStyle);
        out.DWord(control.style);
        out.Short(static_cast<short>(control.x));
        out.Short(static_cast<short>(control.y));
        out.Short(static_cast<short>(control.width));
        out.Short(static_cast<short>(control.height));
        out.DWord(static_cast<DWORD>(control.id));
        // This mark says that an atom follows in place of a class name.
        out.Word(0xFFFF);
        out.Word(ClassAtom(control.controlClass));
        out.String(control.text);
        out.Word(0); // no creation data
    }
    return out.Aligned();
}

// Calls itself for nested menus: the outermost call makes the bar, the inner ones popups. A
// submenu belongs to the menu it is appended to and is destroyed with it.
HMENU BuildMenu(const std::vector<MenuEntry>& entries, bool popup)
{
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const MenuEntry& entry : entries) {
        // Command 0 stands for a submenu, whose handle then goes where the command number would.
        if (entry.command == 0)
            AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(BuildMenu(entry.items, true)), entry.text.c_str());
        else
            AppendMenuW(menu, MF_STRING, static_cast<UINT_PTR>(entry.command), entry.text.c_str());
    }
    return menu;
}

}

Handle MakeDialog(const DialogSpec& layout, Handle owner, Tag tag, std::vector<Handle>& controls)
{
    RegisterWindowClasses();
    std::vector<DWORD> dialogTemplate = BuildTemplate(layout);
    // The owner given may be a control; only its top-level window can own a dialog.
    HWND ownerWindow = owner ? GetAncestor(Hwnd(owner), GA_ROOT) : nullptr;
    HWND dialog = CreateDialogIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
        ownerWindow, DialogProc, 0);
    if (!dialog)
        return 0;
    // The properties are set after creation, so DialogProc sees the messages sent during it,
    // WM_INITDIALOG among them, with no tag and no dialog mark yet.
    SetPropW(dialog, kDialogProperty, reinterpret_cast<HANDLE>(1));
    SetPropW(dialog, kTagProperty, reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(tag)));
    // The dialog's own controls, in the order they were made: the
    // template's. A combo box's edit field is its child, not theirs.
    controls.clear();
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        controls.push_back(Of(child));
    if (!layout.menu.empty()) {
        SetMenu(dialog, BuildMenu(layout.menu, false));
        // The template's size is that of the client area, below the menu.
        RECT client { 0, 0, layout.width, layout.height };
        // Turns dialog units into pixels by the dialog's own font, which is why the dialog must
        // exist first.
        MapDialogRect(dialog, &client);
        // Adds borders, caption and a menu bar around the client area. The left and top edges go
        // below zero, so the size is taken as a difference: from -8 to 308 is 316 wide.
        AdjustWindowRectEx(&client, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), TRUE,
            static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
        SetWindowPos(dialog, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetProgramIcon(Of(dialog));
    return Of(dialog);
}

}
