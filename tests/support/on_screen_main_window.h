#pragma once

// The main window on screen and active, for tests that work it through its
// real controls: clicks and keys on the widgets, as a user would.

#include "support/fixtures.h"
#include "window/main_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

class OnScreenMainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        ClearClipboard();
        window = std::make_unique<MainWindow>();
        // Keyboard focus exists only in the active window.
        ASSERT_TRUE(ActivateWindow(window->Handle()));
    }
    void TearDown() override
    {
        SetFileDialogAnswerer(nullptr);
        window.reset();
    }

    CMainDlg& Dlg() const { return **window; }
    QLineEdit* FileField() const { return WidgetOf<QComboBox>(Dlg().m_comboFile.m_hWnd)->lineEdit(); }

    std::unique_ptr<MainWindow> window;
};
