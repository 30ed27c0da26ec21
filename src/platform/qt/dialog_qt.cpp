#include "platform/app.h"
#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/qt/dialog_builder.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/resources.h"

#include <QCheckBox>

using namespace qtbackend;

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
    WindowRecord* record = Find(dialog);
    if (!record || !record->widget)
        return;
    for (HWND child : ChildrenOf(dialog)) {
        WindowRecord* control = Find(child);
        if (control->widget && control->widget->focusPolicy() == Qt::StrongFocus && control->widget->isEnabled()) {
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
    HWND handle = BuildDialog(*dialogTemplate, dialog, owner);
    if (!handle)
        return 0;
    dialog->m_hWnd = handle;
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
    if (IsWindow(handle) && (dialogTemplate->style & WS_VISIBLE))
        ::ShowWindow(handle, SW_SHOW);
    return IsWindow(handle);
}

int CDialog::DoModal()
{
    HWND handle = CreateFromTemplate(this, m_templateId, OwnerFor(m_parent));
    if (!handle)
        return -1;
    WindowRecord* record = Find(handle);
    auto* frame = static_cast<DialogWidget*>(record->widget.data());
    QPointer<QWidget> pendingFocus = record->pendingFocus;
    if (pendingFocus)
        QMetaObject::invokeMethod(pendingFocus, [pendingFocus] { if (pendingFocus) pendingFocus->setFocus(); }, Qt::QueuedConnection);
    record->pendingFocus = nullptr;
    frame->setWindowModality(Qt::ApplicationModal);
    int result = frame->exec();
    if (IsWindow(handle))
        ::DestroyWindow(handle);
    return result;
}

void CDialog::EndDialog(int result)
{
    WindowRecord* record = Find(m_hWnd);
    if (!record || !record->widget)
        return;
    auto* frame = static_cast<DialogWidget*>(record->widget.data());
    frame->allowDone = true;
    frame->done(result);
    frame->allowDone = false;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange exchange(this, saveAndValidate);
    bool wasExchanging = m_exchanging;
    m_exchanging = true;
    DoDataExchange(&exchange);
    m_exchanging = wasExchanging;
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*) { }

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (!control.m_hWnd)
        control.Attach(pDX->m_pDlgWnd->GetDlgItemHandle(id));
}

// The text rule shared by edit fields and the combo box's field: rewrite only
// when the text differs, always for long texts, whose comparison the old
// platform did not attempt.
static void SetTextIfChanged(HWND control, const CString& value)
{
    CWnd window;
    window.m_hWnd = control;
    if (value.GetLength() >= 64 || window.GetWindowText() != value)
        window.SetWindowText(value);
    window.m_hWnd = 0;
}

static CString TextOf(HWND control)
{
    CWnd window;
    window.m_hWnd = control;
    CString text = window.GetWindowText();
    window.m_hWnd = 0;
    return text;
}

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->m_pDlgWnd->GetDlgItemHandle(id);
    if (pDX->m_bSaveAndValidate)
        value = TextOf(control);
    else
        SetTextIfChanged(control, value);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->m_pDlgWnd->GetDlgItemHandle(id);
    if (pDX->m_bSaveAndValidate) {
        value = TextOf(control);
        return;
    }
    if (!value.IsEmpty()) {
        CComboBox combo;
        combo.m_hWnd = control;
        int found = combo.SelectString(-1, value);
        combo.m_hWnd = 0;
        if (found != CB_ERR)
            return;
    }
    SetTextIfChanged(control, value);
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value)
{
    auto* box = ControlWidget<QCheckBox>(pDX->m_pDlgWnd->GetDlgItemHandle(id), ControlKind::CheckBox);
    if (!box)
        return;
    if (pDX->m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value == 1);
}
