/*
 * Builds dialogs from templates, runs them, and moves data between controls and members. Create
 * and DoModal share one path: find the template, build the window, then send WM_INITDIALOG, whose
 * handler fills the controls through UpdateData and DoDataExchange. OK copies the controls back
 * before ending the dialog, while Cancel ends it without copying. DoModal destroys the window once
 * the modal loop has returned.
 */
#include "platform/dialog.h"

#include "platform/app.h"
#include "platform/resources.h"
#include "platform/toolkit.h"
#include "platform/window_table.h"

using namespace windowing;

static LRESULT HandleInitDialog(CCmdTarget* target, WPARAM, LPARAM)
{
    return static_cast<CDialog*>(target)->OnInitDialog();
}

// A dialog's Close is its Cancel, as Esc is.
static LRESULT HandleCloseAsCancel(CCmdTarget* target, WPARAM, LPARAM)
{
    return static_cast<CDialog*>(target)->WindowProc(WM_COMMAND, IDCANCEL, 0);
}

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    { WM_INITDIALOG, 0, 0, &HandleInitDialog },
    { WM_CLOSE, 0, 0, &HandleCloseAsCancel },
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent)
    : m_templateId(templateId)
    , m_parent(parent)
{
}

CDialog::~CDialog()
{
    // Destroy while this class's table still answers.
    if (m_hWnd) {
        // The record must still name this object and not be in destruction already, or the call
        // would destroy a window that is no longer this object's or start a second destruction.
        WindowRecord* record = Find(m_hWnd);
        if (record && record->object == this && !record->destroying)
            ::DestroyWindow(m_hWnd);
    }
}

static HWND OwnerFor(CWnd* parent)
{
    // No parent given means the application's main window.
    if (parent)
        return parent->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : 0;
}

static void FocusFirstTabStop(HWND dialog)
{
    for (HWND child : ChildrenOf(dialog)) {
        if (Find(child)->tabStop && toolkit::IsEnabled(child)) {
            SetFocus(child);
            return;
        }
    }
}

static HWND CreateFromTemplate(CDialog* dialog, UINT templateId, HWND owner)
{
    const DialogTemplate* dialogTemplate = FindDialogTemplate(static_cast<int>(templateId));
    if (!dialogTemplate)
        return 0;
    HWND handle = toolkit::BuildDialog(*dialogTemplate, dialog, owner);
    if (!handle)
        return 0;
    // The handle is stored before WM_INITDIALOG is sent, because the handler may call EndDialog,
    // which uses it.
    dialog->m_hWnd = handle;
    // A zero answer from OnInitDialog leaves the focus alone, so an override that sets the focus
    // itself returns FALSE.
    if (SendMessage(handle, WM_INITDIALOG, 0, 0))
        FocusFirstTabStop(handle);
    return handle;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_templateId = templateId;
    m_parent = parent;
    HWND handle = CreateFromTemplate(this, templateId, OwnerFor(parent));
    if (!handle)
        return FALSE;
    const DialogTemplate* dialogTemplate = FindDialogTemplate(static_cast<int>(templateId));
    // The WM_INITDIALOG handler may have destroyed the window, hence the test. The template
    // pointer cannot be null, since the same lookup succeeded while the dialog was being built.
    if (IsWindow(handle) && (dialogTemplate->style & WS_VISIBLE))
        ::ShowWindow(handle, SW_SHOW);
    return IsWindow(handle);
}

int CDialog::DoModal()
{
    HWND handle = CreateFromTemplate(this, m_templateId, OwnerFor(m_parent));
    if (!handle)
        return -1;
    int result = toolkit::RunModal(handle);
    // The window may already be gone when the loop returns, so it is destroyed only if it still
    // exists.
    if (IsWindow(handle))
        ::DestroyWindow(handle);
    return result;
}

void CDialog::EndDialog(int result) { toolkit::EndModal(m_hWnd, result); }

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // The members are filled while the controls still exist; after DoModal returns, the window is
    // gone and the caller reads the members.
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// A command whose lParam has a zero low word still reaches its handler during an exchange.
BOOL CDialog::OnCmdMsg(UINT id, WORD code, LPARAM lParam)
{
    // Notifications of the dialog's controls are ignored while it exchanges
    // data with them.
    if (m_exchanging && LOWORD(lParam) != 0)
        return TRUE;
    return CWnd::OnCmdMsg(id, code, lParam);
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    // The earlier value is restored instead of false, so an UpdateData called within another
    // leaves the outer exchange still marked as running.
    bool wasExchanging = m_exchanging;
    m_exchanging = true;
    DoDataExchange(&exchange);
    m_exchanging = wasExchanging;
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) { }
