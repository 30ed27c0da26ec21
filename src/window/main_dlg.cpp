#include "window/main_dlg.h"

#include "output/file_history.h"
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
    ON_WM_NCDESTROY()
END_MESSAGE_MAP()

CMainDlg::CMainDlg(CWnd* pParent)
{
    m_bBeep = FALSE;
    m_pHistory = new CFileHistory("linkweir.ini", "dirs", &m_comboFile, 8);
    m_hIcon = LoadIcon(IDR_MAINFRAME);
    m_bSaved = TRUE;
    // Everything OnInitDialog relies on is set by now: creating the window
    // may already catch what is on the clipboard.
    Create(IDD_MAIN, pParent);
}

CMainDlg::~CMainDlg()
{
    delete m_pHistory;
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
    RestoreUnfinishedSave();
    m_hWndNextViewer = SetClipboardViewer(m_hWnd);
    m_pHistory->Load();
    m_listUrls.SetFocus();
    return FALSE;
}

IconOrigin IconOriginFor(int clientWidth, int clientHeight, int iconWidth, int iconHeight)
{
    auto half = [](int client, int icon) {
        auto span = static_cast<std::int16_t>(client - icon + 1);
        return static_cast<int>(static_cast<std::int16_t>(span / 2));
    };
    return { half(clientWidth, iconWidth), half(clientHeight, iconHeight) };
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
    IconOrigin origin = IconOriginFor(client.right - client.left, client.bottom - client.top,
        GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    DrawIcon(dc, origin.x, origin.y, m_hIcon);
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
