// Message boxes and the beep: the system's own.

#include "platform/win32/native_message_box.h"

#include "platform/win32/native_handles.h"

namespace win32 {

int MessageBox(Handle owner, const std::wstring& text, const std::wstring& caption, unsigned type)
{
    HWND ownerWindow = owner ? GetAncestor(Hwnd(owner), GA_ROOT) : nullptr;
    // Without an owner the box still keeps the program's windows waiting.
    UINT modality = ownerWindow ? 0 : MB_TASKMODAL;
    return MessageBoxW(ownerWindow, text.c_str(), caption.c_str(), type | modality);
}

void Beep(unsigned type) { MessageBeep(type); }

}
