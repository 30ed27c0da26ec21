#pragma once

// The main window: the list of caught addresses, the description box, the
// bookmark file box and the commands on them. It holds all of the program's
// state while it runs.

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_box.h"

#include <cstdint>
#include <string>
#include <vector>

class CFileHistory;
class CListRecord;

// Posted to the main window when the list's record has a fault to tell.
constexpr UINT WM_LISTRECORDFAULT = WM_USER + 0x100;

class CMainDlg : public CDialog {
public:
    explicit CMainDlg(CWnd* pParent = nullptr);
    ~CMainDlg() override;

    CEdit m_editDesc;
    CComboBox m_comboFile;
    CListBox m_listUrls;
    CString m_strDesc;
    CString m_strFile;
    HWND m_hWndNextViewer = 0;
    BOOL m_bBeep = FALSE;
    CFileHistory* m_pHistory = nullptr;
    // The list's record on the disk, written at every change (entries/list_record.h,
    // output/list_recovery.cpp).
    CListRecord* m_pListRecord = nullptr;
    BOOL m_bSaved = TRUE;
    HICON m_hIcon = 0;

    // Adds an entry for every line of `text` that carries an address, until
    // the list is full (a box then says so), and marks the list unsaved even
    // when no line carries one. `digest`: the text's TextDigest, where the
    // clipboard took it already.
    void CatchUrls(LPCSTR text);
    void CatchUrls(LPCSTR text, std::uint64_t digest);
    // Appends the list to the bookmark file in the file box (asking for one
    // when the box is empty), remembers the file's full name and empties the
    // list. A block that cannot be written whole is taken back out of the
    // file, and the list stays.
    void SaveToFile();
    // Puts back the list a run that did not end cleanly left in its record,
    // settling the file of a Save it cut short.
    void RestoreList();
    // Tells the user, once the window shows, what RestoreList found.
    void ReportRestoredList();
    // The file chooser; a chosen name goes into the file box.
    void ChooseFile();
    // TRUE when the program may end: nothing unsaved, or the user agrees.
    BOOL ConfirmDiscard();

    // The program's message boxes, owned by this window: AppMessage with the
    // application title, an OK button and the exclamation icon; WindowMessage
    // with the given caption (null: the application title) and buttons.
    int AppMessage(LPCSTR text);
    int WindowMessage(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnPaint();
    void OnDrawClipboard();
    void OnChangeCbChain(HWND hWndRemove, HWND hWndAfter);
    void OnDestroy();
    void OnSelchangeUrlList();
    void OnDblclkUrlList();
    void OnUpdateDesc();
    void OnDelete();
    void OnClose();
    BOOL OnQueryEndSession();
    void OnEndSession(BOOL bEnding);
    void OnNcDestroy();
    void OnListRecordFault();

    DECLARE_MESSAGE_MAP()

private:
    // The file history's part in the window's life (output/main_dlg_history.cpp).
    void CreateFileHistory();
    void LoadFileHistory();
    void DeleteFileHistory();
    // The list's record's (output/list_recovery.cpp).
    void CreateListRecord();
    void DeleteListRecord();

    // What RestoreList has to tell, a line each.
    std::vector<std::string> m_restoreNotes;
};
