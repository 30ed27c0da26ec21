#pragma once

// Windows: handles, messages and the window object that receives them.

#include "platform/cmd_target.h"
#include "platform/cstring.h"

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    ~CWnd() override;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;

    HWND m_hWnd = 0;

    HWND GetSafeHwnd() const { return m_hWnd; }
    // The object bound to the window; null for an unknown handle or a
    // window no object is bound to.
    static CWnd* FromHandle(HWND hWnd);

    // Binds this object to an existing window (a dialog's control, say), so
    // that its operations act on that window. The window's messages still
    // go to its parent's table. FALSE for an unknown handle, or when this
    // object is bound already.
    BOOL Attach(HWND hWnd);
    HWND Detach();

    // Routes one message through this window's tables, then the default
    // processing.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

    BOOL OnCmdMsg(UINT id, WORD code, LPARAM lParam) override;

    BOOL DestroyWindow();
    BOOL ShowWindow(int showCommand);
    BOOL IsIconic() const;
    BOOL IsWindowVisible() const;
    CWnd* SetFocus();
    static CWnd* GetFocus();
    // 0 when the dialog has no control `id`.
    HWND GetDlgItemHandle(int id) const;
    CWnd* GetOwner() const;
    void SetWindowText(LPCSTR text);
    CString GetWindowText() const;
    // Leave `rect` as it was when the window is gone.
    void GetWindowRect(RECT* rect) const;
    void GetClientRect(RECT* rect) const;
    void SetWindowPos(int x, int y); // moves only: size and stacking stay
    void CenterWindow(CWnd* alternateOwner = nullptr);

protected:
    // Default handlers that derived tables may name.
    void OnPaint();
    void OnDestroy();
    void OnNcDestroy();
    void OnClose();

    // Called after the window's last message; the object may delete itself.
    virtual void PostNcDestroy() { }

    DECLARE_MESSAGE_MAP()
};

// Only top-level windows with an object receive messages; a send to any
// other handle does nothing and answers 0.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Sends the message once the event loop gets to it. FALSE for an unknown
// handle, or before there is an event loop.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL IsWindow(HWND hWnd);
// FALSE for an unknown handle, a window already being destroyed, or a
// window of the running copy.
BOOL DestroyWindow(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int showCommand);
HWND SetFocus(HWND hWnd);
HWND GetFocus();
HWND GetActiveWindow();
// The top-level window of this program whose caption is exactly `caption`,
// or else that of the program's running copy (see platform/instance.h).
HWND FindWindow(LPCSTR className, LPCSTR caption);
int GetSystemMetrics(int index);
