#pragma once

// Shared test helpers: answering message boxes, counting beeps, feeding the
// clipboard in-process, and a main window that is cleaned up after a test.

#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/test_hooks.h"
#include "platform/window.h"
#include "support/wait.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CMainDlg;
class QMessageBox;
class QTimer;
class QWidget;

// Answers every message box while it lives, recording what was asked.
// Answers are taken from the queue in order; when it is empty, IDOK (or IDYES
// for a yes/no box).
class MessageBoxRecorder {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();

    void QueueAnswer(int answer) { m_answers.push_back(answer); }
    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
    std::vector<std::string> Texts() const;

private:
    std::deque<int> m_answers;
    std::vector<MessageBoxRequest> m_boxes;
};

// Hands the first real message box that opens while this lives to `answer`,
// which answers it as a user would (a key press, a click); a box the answer
// left open is then closed, so a test never hangs on it.
class RealBoxAnswerer {
public:
    explicit RealBoxAnswerer(std::function<void(QMessageBox& box)> answer);
    ~RealBoxAnswerer();

private:
    std::unique_ptr<QTimer> m_poll;
};

class BeepCounter {
public:
    BeepCounter();
    ~BeepCounter();
    int Count() const { return m_count; }

private:
    int m_count = 0;
};

// The in-process clipboard of the offscreen platform. Each call is one
// change of the clipboard, as a copy in another program would be.
void SetClipboardText(const std::string& bytes);
void SetClipboardImage();
void ClearClipboard();
// Takes the window at the head of the viewer chain out, which leaves the
// chain empty for the windows the tests make.
void EmptyViewerChain();
// An empty clipboard and viewer chain, whatever an earlier test left: where
// a test of windows that watch the clipboard starts.
void ResetClipboard();

void ProcessEvents(int milliseconds = 0);

// The Qt widget behind a window or control, for tests that press keys or
// click like a user.
QWidget* WidgetOf(HWND handle);
template<typename Widget>
Widget* WidgetOf(HWND handle) { return static_cast<Widget*>(WidgetOf(handle)); }
// Makes the window the active one, where keyboard focus lives; false when it
// never became active.
bool ActivateWindow(HWND handle);

// A top-level window of this process captioned `caption`, hidden until
// shown, whose messages come to its table: a dialog of the About box's
// template, captioned anew, standing in for another window of the program
// or for another program's.
class CaptionedWindow : public CDialog {
public:
    explicit CaptionedWindow(LPCSTR caption);
};

// Creates the main window as the program does and destroys it at the end of
// the test unless the test destroyed it.
class MainWindow {
public:
    MainWindow();
    ~MainWindow();
    CMainDlg* operator->() const { return m_dialog; }
    CMainDlg& operator*() const { return *m_dialog; }
    CMainDlg* get() const { return m_dialog; }
    HWND Handle() const { return m_handle; }
    bool Alive() const { return IsWindow(m_handle); }

private:
    CMainDlg* m_dialog;
    HWND m_handle;
};

// Entries of the main window's list in index order.
std::vector<std::string> ListEntries(CMainDlg& dialog);
