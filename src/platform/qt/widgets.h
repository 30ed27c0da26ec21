#pragma once

// The Qt widgets behind the dialog controls. Each keeps its items and texts
// as the exact bytes the program gave it and decodes them only for display.

#include "platform/types.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>

#include <string>
#include <vector>

namespace qtbackend {

// Remembers the bytes behind a line edit's text, so that reading the text
// back gives those bytes as long as the user has not changed it, even when
// they are not valid UTF-8.
class ByteText {
public:
    void Set(QLineEdit* edit, const std::string& bytes);
    std::string Get(const QLineEdit* edit) const;
    const QString& Shown() const { return m_shown; } // the text last set by the program

private:
    QString m_shown;
    std::string m_bytes;
};

class ByteListModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Count() const { return static_cast<int>(m_items.size()); }
    const std::string& At(int row) const { return m_items[static_cast<size_t>(row)]; }
    // The row at which a sorted list places `text`: after every entry that
    // compares equal or lower, ignoring case.
    int SortedPosition(std::string_view text) const;
    void Insert(int row, std::string text);
    void Remove(int row);
    void Clear();

private:
    std::vector<std::string> m_items;
};

class ListBoxWidget : public QListView {
public:
    ListBoxWidget(QWidget* parent, bool sorted, bool notify);

    ByteListModel& Items() { return m_model; }
    const ByteListModel& Items() const { return m_model; }
    bool IsSorted() const { return m_sorted; }
    int Selected() const;
    // Selection changes made by the program raise no notification.
    void SelectRow(int row);
    void ClearSelected();

    struct ProgramChange {
        explicit ProgramChange(ListBoxWidget* list) : m_list(list) { ++m_list->m_programChanges; }
        ~ProgramChange() { --m_list->m_programChanges; }
        ListBoxWidget* m_list;
    };

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ByteListModel m_model;
    bool m_sorted;
    int m_programChanges = 0;
};

class EditWidget : public QLineEdit {
public:
    explicit EditWidget(QWidget* parent) : QLineEdit(parent) { }
    ByteText bytes;
};

class ComboBoxWidget : public QComboBox {
public:
    ComboBoxWidget(QWidget* parent, bool sorted);

    bool IsSorted() const { return m_sorted; }
    std::string ItemBytes(int index) const;
    int SortedPosition(std::string_view text) const;
    void InsertBytes(int index, const std::string& bytes);
    void ShowItem(int index); // selects it and puts its bytes in the edit field
    // Typing stops at the right edge of the edit field instead of scrolling
    // the text; a longer text that the program sets stays whole.
    void LimitTypingToField();
    ByteText editBytes;

private:
    bool m_sorted;
};

// The frame of a dialog window. Closing, Esc and minimising become window
// messages for the dialog's table to handle.
class DialogWidget : public QDialog {
public:
    DialogWidget(QWidget* parent, Qt::WindowFlags flags);
    HWND handle = 0;

    void done(int result) override;
    void reject() override;
    void accept() override;
    bool allowDone = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

}
