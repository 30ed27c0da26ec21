// The data exchange rules between a dialog's controls and its members.

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/toolkit.h"
#include "platform/window_table.h"

namespace {

// A control object that acts on `control` while it lives, without being
// attached to it.
template<typename Control>
class Borrowed : public Control {
public:
    explicit Borrowed(HWND control) { this->m_hWnd = control; }
    ~Borrowed() { this->m_hWnd = 0; }
};

// The text rule shared by edit fields and the combo box's field: rewrite only
// when the text differs, always for long texts, whose comparison the old
// platform did not attempt.
void SetTextIfChanged(HWND control, const CString& value)
{
    if (value.GetLength() >= 64 || toolkit::Text(control) != value.str())
        toolkit::SetText(control, value.str());
}

}

void DDX_Control(CDataExchange* pDX, int id, CWnd& control)
{
    if (!control.m_hWnd)
        control.Attach(pDX->m_pDlgWnd->GetDlgItemHandle(id));
}

void DDX_Text(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->m_pDlgWnd->GetDlgItemHandle(id);
    if (pDX->m_bSaveAndValidate)
        value = CString(toolkit::Text(control));
    else
        SetTextIfChanged(control, value);
}

void DDX_CBString(CDataExchange* pDX, int id, CString& value)
{
    HWND control = pDX->m_pDlgWnd->GetDlgItemHandle(id);
    if (pDX->m_bSaveAndValidate) {
        value = CString(toolkit::Text(control));
        return;
    }
    if (!value.IsEmpty() && Borrowed<CComboBox>(control).SelectString(-1, value) != CB_ERR)
        return;
    SetTextIfChanged(control, value);
}

void DDX_Check(CDataExchange* pDX, int id, BOOL& value)
{
    HWND control = pDX->m_pDlgWnd->GetDlgItemHandle(id);
    if (!windowing::FindControl(control, ControlKind::CheckBox))
        return;
    Borrowed<CButton> box(control);
    if (pDX->m_bSaveAndValidate)
        value = static_cast<BOOL>(box.GetCheck());
    else
        box.SetCheck(value);
}
