#include "window/main_dlg.h"

#include "platform/clipboard.h"
#include "platform/paint.h"
#include "platform/resources.h"
#include "window/resource_ids.h"

#include <cstdint>

BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_DRAWCLIPBOARD()
    ON_WM_CHANGECBCHAIN()
    ON_WM_DESTROY()
    ON_LBN_SELCHANGE(IDC_URL_LIST, OnSelchangeUrlList)
    ON_LBN_DBLCLK(IDC_URL_LIST, OnDblclkUrlList)
    ON_BN_CLICKED(IDC_UPDATE_DESC, OnUpdateDesc)
    ON_BN_CLICKED(IDC_DELETE, OnDelete)
    ON_BN_CLICKED(IDC_BROWSE, ChooseFile)
    ON_WM_CLOSE()
    ON_WM_QUERYENDSESSION()
    ON_WM_ENDSESSION()
    ON_WM_NCDESTROY()
    { WM_LISTRECORDFAULT, 0, 0, LW_HANDLER(self->OnListRecordFault(); return 0;) },
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* pParent)
{
    m_bBeep = FALSE;
    CreateFileHistory();
    CreateListRecord();
    m_hIcon = LoadIcon(IDR_MAINFRAME);
    m_bSaved = TRUE;
    // Everything OnInitDialog relies on is set by now: creating the window
    // may already catch what is on the clipboard.
    Create(IDD_MAIN, pParent);
}

CMainDlg::~CMainDlg()
{
    DeleteFileHistory();
    DeleteListRecord();
}

void CMainDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DESCRIPTION, m_editDesc);
    DDX_Control(pDX, IDC_CURRENT_FILE, m_comboFile);
    DDX_Control(pDX, IDC_URL_LIST, m_listUrls);
    DDX_Text(pDX, IDC_DESCRIPTION, m_strDesc);
    DDX_CBString(pDX, IDC_CURRENT_FILE, m_strFile);
    DDX_Check(pDX, IDC_BEEP, m_bBeep);
}

BOOL CMainDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    // Before the viewer chain: a text caught before the crash may still be on the clipboard.
    RestoreList();
    m_hWndNextViewer = SetClipboardViewer(m_hWnd);
    LoadFileHistory();
    m_listUrls.SetFocus();
    return FALSE;
}

// Where a minimised window draws its icon along one side: centred, in
// signed 16-bit arithmetic whose division truncates toward zero.
static int IconOffset(int clientSize, int iconSize)
{
    auto span = static_cast<std::int16_t>(clientSize - iconSize + 1);
    return static_cast<int>(static_cast<std::int16_t>(span / 2));
}

void CMainDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    SendMessage(m_hWnd, WM_ICONERASEBKGND, dc, 0);
    RECT client;
    GetClientRect(&client);
    int x = IconOffset(client.right - client.left, GetSystemMetrics(SM_CXICON));
    int y = IconOffset(client.bottom - client.top, GetSystemMetrics(SM_CYICON));
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &paint);
}

int CMainDlg::AppMessage(LPCSTR text)
{
    return MessageBox(m_hWnd, text, LoadString(IDS_APP_TITLE), MB_OK | MB_ICONEXCLAMATION);
}

int CMainDlg::WindowMessage(LPCSTR text, LPCSTR caption, UINT type)
{
    CString title = caption ? CString(caption) : LoadString(IDS_APP_TITLE);
    return MessageBox(m_hWnd, text, title, type);
}
