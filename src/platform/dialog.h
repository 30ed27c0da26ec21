#pragma once

// Dialog windows built from templates, modeless or modal, and the data
// exchange between a dialog's controls and its members.

#include "platform/window.h"

class CDataExchange;

class CDialog : public CWnd {
public:
    CDialog() = default;
    CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // Creates the dialog as a modeless window, owned by `parent` or else the
    // main window. WM_INITDIALOG is handled before this returns; a template
    // with WS_VISIBLE is then on screen. FALSE when the dialog could not be
    // made (no such template, say), or is gone again by the time this
    // returns.
    BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // Runs the dialog modally until EndDialog; returns its result, or -1
    // when the dialog could not be made.
    int DoModal();
    void EndDialog(int result);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    // TRUE copies the controls into the members, FALSE the members into the
    // controls.
    BOOL UpdateData(BOOL saveAndValidate = TRUE);

    BOOL OnCmdMsg(UINT id, WORD code, LPARAM lParam) override;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);

    DECLARE_MESSAGE_MAP()

private:
    UINT m_templateId = 0;
    CWnd* m_parent = nullptr;
    bool m_exchanging = false;
};

class CDataExchange {
public:
    CDataExchange(CDialog* dialog, BOOL saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) { }
    CDialog* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

// Attaches `control` to the dialog's control `id` on the first exchange.
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
// An edit control's text. Written to the control only when it differs from
// what the control shows (a text of 64 or more bytes is always written);
// writing clears the control's modified flag.
void DDX_Text(CDataExchange* pDX, int id, CString& value);
// A combo box's edit field. Writing selects the first item that begins with
// the value, ignoring case, or else sets the field's text as DDX_Text does.
void DDX_CBString(CDataExchange* pDX, int id, CString& value);
// A check box: 1 checked, 0 unchecked.
void DDX_Check(CDataExchange* pDX, int id, BOOL& value);
