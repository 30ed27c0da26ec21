#include "platform/clipboard.h"
#include "window/main_dlg.h"

#include <cstring>

void CMainDlg::OnDrawClipboard()
{
    if (IsClipboardFormatAvailable(CF_DSPTEXT) || IsClipboardFormatAvailable(CF_OEMTEXT)
        || IsClipboardFormatAvailable(CF_TEXT)) {
        // Another window holding the clipboard open (a box shown during an
        // earlier notification, say) means this change is skipped; the
        // clipboard is never closed on someone else's behalf.
        if (OpenClipboard(m_hWnd)) {
            HGLOBAL handle = GetClipboardData(CF_TEXT);
            if (!handle) {
                WindowMessage("GetData Failed", "Timer", MB_OK);
            } else {
                auto* text = static_cast<LPCSTR>(GlobalLock(handle));
                if (text && text[0] != '\0') {
                    // Cheap pre-test on the clipboard's own memory; only text
                    // that may hold an address is split into lines.
                    if (std::strstr(text, "://") || (std::strchr(text, '@') && std::strchr(text, '.'))) {
                        std::optional<std::uint64_t> digest = ClipboardTextDigest(handle);
                        if (digest)
                            CatchUrls(text, *digest);
                        else
                            CatchUrls(text);
                    }
                }
                GlobalUnlock(handle);
            }
            CloseClipboard();
        }
    }
    SendMessage(m_hWndNextViewer, WM_DRAWCLIPBOARD, 0, 0);
}

void CMainDlg::OnChangeCbChain(HWND hWndRemove, HWND hWndAfter)
{
    if (hWndRemove == m_hWndNextViewer)
        m_hWndNextViewer = hWndAfter;
    else if (m_hWndNextViewer != 0 && m_hWndNextViewer != 0xFFFF)
        SendMessage(m_hWndNextViewer, WM_CHANGECBCHAIN, hWndRemove, MAKELPARAM(hWndAfter, 0));
}

void CMainDlg::OnDestroy()
{
    ChangeClipboardChain(m_hWnd, m_hWndNextViewer);
    CDialog::OnDestroy();
}
