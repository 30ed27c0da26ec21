// The Win32 toolkit on a small dialog of the tests' own: real HWNDs under
// Wine, looked at both through the layer and through the native controls.

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/toolkit.h"
#include "platform/win32/toolkit_widgets.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// The few user32 calls the tests make to see what the native controls show
// and to press keys. <windows.h> cannot come in beside the layer's own
// HWND, BOOL and WM_ names, so they are declared here.
extern "C" {
__declspec(dllimport) std::intptr_t __stdcall SendMessageW(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
__declspec(dllimport) int __stdcall PostMessageW(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
__declspec(dllimport) int __stdcall GetClientRect(void* window, void* rect);
__declspec(dllimport) int __stdcall IsWindowVisible(void* window);
__declspec(dllimport) int __stdcall GetScrollInfo(void* window, int bar, void* info);
}

namespace {

constexpr unsigned kQueryEndSession = 0x0011;
constexpr unsigned kCopyData = 0x004A;
constexpr unsigned kCommand = 0x0111;
constexpr unsigned kComboSetSelection = 0x014E;
constexpr std::uintptr_t kComboSelectionChange = 1;
constexpr unsigned kKeyDown = 0x0100;   // WM_KEYDOWN
constexpr unsigned kSysChar = 0x0106;   // WM_SYSCHAR
constexpr unsigned kListGetText = 0x0189;
constexpr unsigned kListGetTextLength = 0x018A;
constexpr unsigned kListGetCount = 0x018B;
constexpr unsigned kListGetCurrentSelection = 0x0188;
constexpr int kVerticalBar = 1; // SB_VERT
struct ScrollInfo {           // SCROLLINFO
    unsigned size = sizeof(ScrollInfo);
    unsigned mask = 0x17;     // SIF_ALL
    int min = 0, max = 0;
    unsigned page = 0;
    int position = 0, trackPosition = 0;
};
constexpr std::uintptr_t kReturn = 0x0D;
constexpr std::uintptr_t kEscape = 0x1B;

constexpr int IDD_TEST = 600;
constexpr int IDD_WITH_MENU = 601;
constexpr int IDR_TEST_MENU = 602;
constexpr int IDC_EDIT = 10;
constexpr int IDC_COMBO = 11;
constexpr int IDC_LIST = 12;
constexpr int IDC_CHECK = 13;
constexpr int IDC_DEFAULT = 14;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
const DialogItem kItems[] = {
    { IDC_EDIT, ControlKind::Edit, "", 5, 5, 100, 12, kChild | ES_AUTOHSCROLL | WS_BORDER },
    { IDC_COMBO, ControlKind::ComboBox, "", 5, 20, 100, 60, kChild | CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL },
    { IDC_LIST, ControlKind::ListBox, "", 5, 40, 100, 60, kChild | LBS_SORT | LBS_NOTIFY | WS_BORDER | WS_VSCROLL },
    { IDC_CHECK, ControlKind::CheckBox, "&Check", 5, 105, 50, 10, kChild | BS_AUTOCHECKBOX },
    { IDC_DEFAULT, ControlKind::PushButton, "Default", 120, 105, 50, 14, kChild | BS_DEFPUSHBUTTON },
};
const DialogTemplate kDialog = { IDD_TEST, "Toolkit test", 0, 0, 200, 130, WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Sans Serif", 8, 0,
    kItems, static_cast<int>(std::size(kItems)) };
const DialogTemplate kDialogWithMenu = { IDD_WITH_MENU, "Toolkit test", 0, 0, 200, 130, WS_POPUP | WS_CAPTION | WS_SYSMENU,
    "MS Sans Serif", 8, IDR_TEST_MENU, kItems, static_cast<int>(std::size(kItems)) };
const DialogTemplate* const kDialogs[] = { &kDialog, &kDialogWithMenu };
const MenuItem kMenuItems[] = { { "&File", 0, 1 }, { "E&xit", 0x8001, 0 } };
const MenuResource kMenus[] = { { IDR_TEST_MENU, kMenuItems, 2 } };
const ResourceScript kScript = { kDialogs, 2, kMenus, 1, nullptr, 0, nullptr, 0 };

class TestDialog : public CDialog {
public:
    CEdit edit;
    CComboBox combo;
    CListBox list;
    std::vector<std::string> heard;

    BOOL endSessionAnswer = TRUE;

    explicit TestDialog(UINT id = IDD_TEST) { Create(id, nullptr); }
    BOOL OnQueryEndSession()
    {
        heard.push_back("end session");
        return endSessionAnswer;
    }

    void OnOK() override { heard.push_back("ok"); }
    void OnCancel() override { heard.push_back("cancel"); }

protected:
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Control(pDX, IDC_EDIT, edit);
        DDX_Control(pDX, IDC_COMBO, combo);
        DDX_Control(pDX, IDC_LIST, list);
    }
    void OnListChange() { heard.push_back("list"); }
    void OnCheck() { heard.push_back("check"); }
    void OnDefault() { heard.push_back("default"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TestDialog, CDialog)
    ON_LBN_SELCHANGE(IDC_LIST, OnListChange)
    ON_BN_CLICKED(IDC_CHECK, OnCheck)
    ON_BN_CLICKED(IDC_DEFAULT, OnDefault)
    ON_WM_QUERYENDSESSION()
END_MESSAGE_MAP()

void* Native(HWND handle) { return reinterpret_cast<void*>(win32::NativeOf(handle)); }

// What the native list box shows, row by row.
std::vector<std::wstring> Shown(HWND list)
{
    std::vector<std::wstring> rows;
    auto count = SendMessageW(Native(list), kListGetCount, 0, 0);
    for (std::intptr_t row = 0; row < count; ++row) {
        std::wstring text(static_cast<size_t>(SendMessageW(Native(list), kListGetTextLength, static_cast<std::uintptr_t>(row), 0)), L'\0');
        SendMessageW(Native(list), kListGetText, static_cast<std::uintptr_t>(row), reinterpret_cast<std::intptr_t>(text.data()));
        rows.push_back(text);
    }
    return rows;
}

// Runs the message loop until what is waiting in it now has been handled.
void Drain()
{
    toolkit::Post([] { PostQuitMessage(0); });
    toolkit::RunMessageLoop();
}

class Win32Toolkit : public ::testing::Test {
protected:
    void SetUp() override { UseResources(kScript); }
};

TEST_F(Win32Toolkit, TheListKeepsTheProgramsOrderAndBytesNotTheSystems)
{
    TestDialog dialog;
    ASSERT_TRUE(dialog.GetSafeHwnd());
    // Bytes in order, letters ignoring case, an equal entry after its equals;
    // the system's own sort puts punctuation before digits and mixes equals.
    const char* const entries[] = { "b", "1", "_x", "B", "caf\xC3\xA9", "\xFF\xFE raw", "A" };
    for (const char* entry : entries)
        dialog.list.AddString(entry);
    std::vector<std::string> order;
    for (int i = 0; i < dialog.list.GetCount(); ++i)
        order.push_back(std::string(dialog.list.GetTextView(i)));
    EXPECT_EQ(order, (std::vector<std::string> { "1", "_x", "A", "b", "B", "caf\xC3\xA9", "\xFF\xFE raw" }));
    // The native list shows the same rows, decoded from UTF-8.
    EXPECT_EQ(Shown(dialog.list.m_hWnd), (std::vector<std::wstring> { L"1", L"_x", L"A", L"b", L"B", L"caf\u00E9", L"\uFFFD\uFFFD raw" }));
    EXPECT_EQ(dialog.list.InsertString(0, "zz"), 0);
    EXPECT_EQ(Shown(dialog.list.m_hWnd).front(), L"zz");
    dialog.list.SetCurSel(2);
    EXPECT_EQ(dialog.list.DeleteString(2), 7);
    EXPECT_EQ(dialog.list.GetCurSel(), LB_ERR);
    EXPECT_EQ(Shown(dialog.list.m_hWnd).size(), 7u);
}

// A copy of thousands of lines is inserted row by row; the list shows them
// whole, and sizes its scroll bar for them, once the loop runs again, and
// what is selected stays selected, on the native list too.
TEST_F(Win32Toolkit, ABatchOfInsertsIsShownWholeOnceTheLoopRuns)
{
    TestDialog dialog;
    dialog.ShowWindow(SW_SHOW);
    Drain();
    void* list = Native(dialog.list.m_hWnd);
    auto entry = [](int i) { return "https://example.org/" + std::to_string(100000 + i); };
    auto shown = [](const std::string& bytes) { return std::wstring(bytes.begin(), bytes.end()); };
    std::vector<std::wstring> rows;
    // Every other entry first, the rest between them after: each batch
    // inserts all over the list.
    for (int batch = 0; batch < 2; ++batch) {
        for (int i = batch; i < 4000; i += 2)
            dialog.list.AddString(entry(i));
        if (batch == 0)
            dialog.list.SetCurSel(1000); // entry 2000
        else
            EXPECT_EQ(dialog.list.GetCurSel(), 2000) << "during the batch";
        Drain();
    }
    for (int i = 0; i < 4000; ++i)
        rows.push_back(shown(entry(i)));
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(Shown(dialog.list.m_hWnd), rows);
    EXPECT_EQ(dialog.list.GetCurSel(), 2000);
    EXPECT_EQ(SendMessageW(list, kListGetCurrentSelection, 0, 0), 2000);
    ScrollInfo scroll;
    ASSERT_TRUE(GetScrollInfo(list, kVerticalBar, &scroll));
    EXPECT_EQ(scroll.max + 1, 4000);

    // Within a batch the selection moves and entries go, as outside one.
    for (int i = 0; i < 1000; ++i)
        dialog.list.AddString("https://a.example/" + std::to_string(1000 + i));
    dialog.list.SetCurSel(10);
    EXPECT_EQ(dialog.list.GetCurSel(), 10);
    dialog.list.DeleteString(0);
    EXPECT_EQ(dialog.list.GetCurSel(), 9);
    Drain();
    EXPECT_EQ(dialog.list.GetCount(), 4999);
    EXPECT_EQ(Shown(dialog.list.m_hWnd).size(), 4999u);
    EXPECT_EQ(Shown(dialog.list.m_hWnd)[9], L"https://a.example/1010");
    EXPECT_EQ(SendMessageW(list, kListGetCurrentSelection, 0, 0), 9);
}

TEST_F(Win32Toolkit, TextsComeBackAsTheBytesThatWentIn)
{
    TestDialog dialog;
    const std::string texts[] = { "plain", "caf\xC3\xA9 \xE2\x82\xAC", "\xFF\xFE not UTF-8", "" };
    for (const std::string& bytes : texts) {
        SCOPED_TRACE(bytes);
        dialog.edit.SetWindowText(bytes.c_str());
        EXPECT_EQ(dialog.edit.GetWindowText().str(), bytes);
        dialog.combo.SetWindowText(bytes.c_str());
        EXPECT_EQ(dialog.combo.GetWindowText().str(), bytes);
        dialog.SetWindowText(bytes.c_str());
        EXPECT_EQ(dialog.GetWindowText().str(), bytes);
    }
    // UTF-8 reaches the control as UTF-16, not through the ANSI code page.
    dialog.edit.SetWindowText("caf\xC3\xA9");
    EXPECT_EQ(win32::Text(win32::NativeOf(dialog.edit.m_hWnd)), L"caf\u00E9");
    EXPECT_FALSE(dialog.edit.GetModify());
}

TEST_F(Win32Toolkit, ComboItemsComeAndGoWithoutTouchingTheEditField)
{
    TestDialog dialog;
    dialog.combo.SetWindowText("typed \xFF");
    for (const char* item : { "C:\\b.htm", "C:\\a.htm", "c:\\A.htm" })
        dialog.combo.AddString(item);
    EXPECT_EQ(dialog.combo.GetWindowText().str(), "typed \xFF");
    CString item;
    dialog.combo.GetLBText(1, item);
    EXPECT_EQ(item.str(), "c:\\A.htm"); // after its equal

    // The prefix search starts after the given item and wraps round.
    EXPECT_EQ(dialog.combo.SelectString(1, "c:\\a"), 0);
    EXPECT_EQ(dialog.combo.GetWindowText().str(), "C:\\a.htm");
    EXPECT_EQ(dialog.combo.SelectString(-1, "D:"), CB_ERR);
    EXPECT_EQ(dialog.combo.GetCurSel(), 0);

    dialog.combo.DeleteString(0);
    EXPECT_EQ(dialog.combo.GetCurSel(), CB_ERR);
    EXPECT_EQ(dialog.combo.GetWindowText().str(), "C:\\a.htm");
    EXPECT_EQ(dialog.combo.SetCurSel(5), CB_ERR);
    EXPECT_EQ(dialog.combo.GetWindowText().str(), "");
}

TEST_F(Win32Toolkit, AnItemTheUserPicksFillsTheFieldWithItsBytes)
{
    TestDialog dialog;
    dialog.combo.AddString("C:\\caf\xE9.htm"); // a Latin-1 name, no UTF-8
    // As the system does when the user picks it: the selection, then the
    // notification to the dialog.
    SendMessageW(Native(dialog.combo.m_hWnd), kComboSetSelection, 0, 0);
    SendMessageW(Native(dialog.m_hWnd), kCommand, (kComboSelectionChange << 16) | IDC_COMBO,
        reinterpret_cast<std::intptr_t>(Native(dialog.combo.m_hWnd)));
    EXPECT_EQ(dialog.combo.GetWindowText().str(), "C:\\caf\xE9.htm");
}

TEST_F(Win32Toolkit, OnlyTheUsersChangesAreHeard)
{
    TestDialog dialog;
    dialog.ShowWindow(SW_SHOW);
    dialog.list.AddString("https://a.example/");
    dialog.list.SetCurSel(0);
    dialog.edit.SetWindowText("x");
    CButton check;
    check.Attach(dialog.GetDlgItemHandle(IDC_CHECK));
    check.SetCheck(1);
    Drain();
    EXPECT_TRUE(dialog.heard.empty());
    check.Detach();
}

struct KeyCase {
    const char* name;
    unsigned message;
    std::uintptr_t key;
    const char* heard;
};

class Win32DialogKeys : public Win32Toolkit, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(Win32DialogKeys, GoThroughTheDialogManager)
{
    TestDialog dialog;
    dialog.ShowWindow(SW_SHOWNORMAL);
    dialog.edit.SetFocus();
    PostMessageW(Native(dialog.edit.m_hWnd), GetParam().message, GetParam().key, 0);
    Drain();
    EXPECT_EQ(dialog.heard, std::vector<std::string> { GetParam().heard });
}

INSTANTIATE_TEST_SUITE_P(Keys, Win32DialogKeys,
    ::testing::Values(KeyCase { "Escape", kKeyDown, kEscape, "cancel" }, KeyCase { "Return", kKeyDown, kReturn, "default" },
        KeyCase { "Mnemonic", kSysChar, 'c', "check" }),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(Win32Toolkit, TheSessionsEndAsksTheWindow)
{
    TestDialog dialog;
    for (BOOL answer : { FALSE, TRUE }) {
        dialog.endSessionAnswer = answer;
        EXPECT_EQ(SendMessageW(Native(dialog.m_hWnd), kQueryEndSession, 0, 0), answer);
    }
    EXPECT_EQ(dialog.heard, (std::vector<std::string> { "end session", "end session" }));
}

// What a later copy of the program sends the running one (WM_COPYDATA).
struct CopyData {
    std::uintptr_t kind;
    unsigned long size;
    const void* data;
};

TEST_F(Win32Toolkit, ALaterCopysShowRequestShowsTheWindowItNames)
{
    TestDialog dialog;
    auto send = [&](const std::string& request) {
        CopyData data { 0x4C575352, static_cast<unsigned long>(request.size()), request.data() };
        return SendMessageW(Native(dialog.m_hWnd), kCopyData, 0, reinterpret_cast<std::intptr_t>(&data));
    };
    EXPECT_EQ(send("show 5 0 No such window\n"), 0);
    EXPECT_EQ(send("show 5 0 Toolkit test"), 0); // no newline: not a request
    EXPECT_FALSE(dialog.IsWindowVisible());
    EXPECT_EQ(send("show 5 0 Toolkit test\n"), 1);
    EXPECT_TRUE(dialog.IsWindowVisible());
}

TEST_F(Win32Toolkit, AMenuLeavesTheTemplatesClientArea)
{
    TestDialog plain(IDD_TEST);
    TestDialog withMenu(IDD_WITH_MENU);
    RECT a {}, b {};
    plain.GetClientRect(&a);
    withMenu.GetClientRect(&b);
    EXPECT_GT(a.bottom, 0);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
}

TEST_F(Win32Toolkit, AModalDialogEndsWithEndDialogsResult)
{
    class Modal : public CDialog {
    public:
        Modal()
            : CDialog(IDD_TEST)
        {
        }
        BOOL OnInitDialog() override
        {
            CDialog::OnInitDialog();
            toolkit::Post([this] { EndDialog(42); });
            return TRUE;
        }
    } modal;
    EXPECT_EQ(modal.DoModal(), 42);
    EXPECT_FALSE(modal.GetSafeHwnd());
}

}
