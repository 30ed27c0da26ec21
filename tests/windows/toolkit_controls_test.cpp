// What only the Win32 toolkit does, on a small dialog of the tests' own:
// real HWNDs under Wine, looked at through the native windows: the dialog
// manager's keys, the system's messages to the window, its menu and scroll
// bars. The contract of the controls themselves is controls_test.cpp's.

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/resources.h"
#include "platform/toolkit.h"
#include "platform/win32/toolkit_widgets.h"
#include "support/toolkit_view.h"
#include "window/resource_script.h"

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
__declspec(dllimport) int __stdcall IsWindowVisible(void* window);
__declspec(dllimport) int __stdcall GetScrollInfo(void* window, int bar, void* info);
}

namespace {

constexpr unsigned kQueryEndSession = 0x0011;
constexpr unsigned kCopyData = 0x004A;
constexpr unsigned kKeyDown = 0x0100;   // WM_KEYDOWN
constexpr unsigned kSysChar = 0x0106;   // WM_SYSCHAR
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
// Without WS_VISIBLE the window starts hidden. The show request test depends on that, and tests
// that need a shown window call ShowWindow.
const DialogTemplate kDialog = { IDD_TEST, "Toolkit test", 0, 0, 200, 130, WS_POPUP | WS_CAPTION | WS_SYSMENU, "MS Sans Serif", 8, 0,
    kItems, static_cast<int>(std::size(kItems)) };
const DialogTemplate kDialogWithMenu = { IDD_WITH_MENU, "Toolkit test", 0, 0, 200, 130, WS_POPUP | WS_CAPTION | WS_SYSMENU,
    "MS Sans Serif", 8, IDR_TEST_MENU, kItems, static_cast<int>(std::size(kItems)) };
const DialogTemplate* const kDialogs[] = { &kDialog, &kDialogWithMenu };
const MenuItem kMenuItems[] = { { "&File", 0, 1 }, { "E&xit", 0x8001, 0 } };
const MenuResource kMenus[] = { { IDR_TEST_MENU, kMenuItems, 2 } };
// The counts 2 and 1 are written by hand and must follow the lengths of kDialogs and kMenus.
const ResourceScript kScript = { kDialogs, 2, kMenus, 1, nullptr, 0, nullptr, 0 };

// A dialog that writes down each notification it gets in `heard`, in order of arrival, so a test
// can compare the whole sequence. Its window is made in the constructor, so the resources must be
// in use before one is declared.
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

    // Neither this nor OnCancel calls the base class, so Return or Escape is noted and the dialog
    // stays open.
    void OnOK() override { heard.push_back("ok"); }
    void OnCancel() override { heard.push_back("cancel"); }

protected:
    // Ties the members to the native controls while the window is being made, so tests can use
    // `edit`, `combo` and `list` right after construction.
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

class Win32Toolkit : public ::testing::Test {
protected:
    void SetUp() override { UseResources(kScript); }
    void TearDown() override { UseResources(ProgramResources()); }
};

// A caption keeps its bytes too, and UTF-8 reaches the controls as UTF-16,
// not through the ANSI code page.
TEST_F(Win32Toolkit, TextsReachTheSystemAsUtf16AndKeepTheirBytes)
{
    TestDialog dialog;
    for (const std::string bytes : { "\xFF\xFE not UTF-8", "caf\xC3\xA9" }) {
        dialog.SetWindowText(bytes.c_str());
        EXPECT_EQ(dialog.GetWindowText().str(), bytes);
    }
    EXPECT_EQ(win32::Text(win32::NativeOf(dialog.m_hWnd)), L"caf\u00E9");
    dialog.edit.SetWindowText("caf\xC3\xA9");
    EXPECT_EQ(win32::Text(win32::NativeOf(dialog.edit.m_hWnd)), L"caf\u00E9");
}

// A copy of thousands of lines goes into the program's rows alone and the
// system's list is made anew from them once the loop runs: its scroll bar
// is then sized for every row.
TEST_F(Win32Toolkit, ABatchOfInsertsSizesTheScrollBarForEveryRow)
{
    TestDialog dialog;
    dialog.ShowWindow(SW_SHOW);
    TurnTheLoop();
    for (int i = 0; i < 4000; ++i)
        dialog.list.AddString("https://example.org/" + std::to_string(100000 + i));
    TurnTheLoop();
    void* list = Native(dialog.list.m_hWnd);
    EXPECT_TRUE(IsWindowVisible(list));
    ScrollInfo scroll;
    ASSERT_TRUE(GetScrollInfo(list, kVerticalBar, &scroll));
    EXPECT_EQ(scroll.max + 1, 4000);
}

// A key message posted to the edit field and the one entry it should leave in `heard`.
struct KeyCase {
    const char* name;
    unsigned message;
    std::uintptr_t key;
    const char* heard;
};

// The key and what the dialog should hear, in the test's listed name.
void PrintTo(const KeyCase& c, std::ostream* out) { *out << c.name << " heard as " << c.heard; }

class Win32DialogKeys : public Win32Toolkit, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(Win32DialogKeys, GoThroughTheDialogManager)
{
    TestDialog dialog;
    dialog.ShowWindow(SW_SHOWNORMAL);
    dialog.edit.SetFocus();
    PostMessageW(Native(dialog.edit.m_hWnd), GetParam().message, GetParam().key, 0);
    TurnTheLoop();
    EXPECT_EQ(dialog.heard, std::vector<std::string> { GetParam().heard });
}

// The function at the end names each test after its case, so a failure reads as Escape, Return or
// Mnemonic instead of a number.
INSTANTIATE_TEST_SUITE_P(Keys, Win32DialogKeys,
    ::testing::Values(KeyCase { "Escape", kKeyDown, kEscape, "cancel" }, KeyCase { "Return", kKeyDown, kReturn, "default" },
        KeyCase { "Mnemonic", kSysChar, 'c', "check" }),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(Win32Toolkit, TheSessionsEndAsksTheWindow)
{
    TestDialog dialog;
    // Both answers are tried, so a fixed reply from the layer would fail one of them. FALSE is the
    // window's refusal to let the session end.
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
    // The size leaves out the string's NUL, so the receiver has to go by the count. SendMessageW
    // returns after the window has handled the message, so `data` and the request can live on the
    // stack.
    auto send = [&](const std::string& request) {
        CopyData data { 0x4C575352, static_cast<unsigned long>(request.size()), request.data() };
        return SendMessageW(Native(dialog.m_hWnd), kCopyData, 0, reinterpret_cast<std::intptr_t>(&data));
    };
    EXPECT_EQ(send("show 5 0 No such window\n"), 0);
    EXPECT_EQ(send("show 5 0 Toolkit test"), 0); // no newline: not a request
    EXPECT_FALSE(dialog.IsWindowVisible());
    // The same request with its newline: the title after the two numbers matches this dialog, so
    // it returns 1 and shows the window.
    EXPECT_EQ(send("show 5 0 Toolkit test\n"), 1);
    EXPECT_TRUE(dialog.IsWindowVisible());
}

TEST_F(Win32Toolkit, AMenuLeavesTheTemplatesClientArea)
{
    TestDialog plain(IDD_TEST);
    TestDialog withMenu(IDD_WITH_MENU);
    // A menu bar takes its height from inside the window, so the window with the menu must be made
    // taller for both client areas to come out equal.
    RECT a {}, b {};
    plain.GetClientRect(&a);
    withMenu.GetClientRect(&b);
    // Without this, two rectangles left at zero would pass as equal.
    EXPECT_GT(a.bottom, 0);
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.bottom, b.bottom);
}

}
