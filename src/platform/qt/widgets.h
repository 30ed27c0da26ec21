#pragma once

// The Qt widgets behind the dialog controls. Each keeps its items and texts
// as the exact bytes the program gave it and decodes them only for display.
// Private to the Qt backend.

#include "platform/indexed_strings.h"
#include "platform/shown_text.h"
#include "platform/types.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>

#include <string>
#include <string_view>
#include <vector>

namespace qtbackend {

// A line edit's text with the bytes behind it (platform/shown_text.h).
class ByteText {
public:
    void Set(QLineEdit* edit, const std::string& bytes);
    std::string Get(const QLineEdit* edit) const;
    const QString& Shown() const { return m_text.ProgramText(); } // the text last set by the program

private:
    ShownBytes<QString> m_text;
};

// The items of a list box. The program sees every change at once; the views
// hear of a run of inserts together, once control is back in the event loop
// or before anything else happens to the list, so that one copy adding
// thousands of entries costs the views one update.
class ByteListModel : public QAbstractListModel {
public:
    int rowCount(const QModelIndex& parent = {}) const override;
    // The view's layout asks for the index of every row; made here without
    // the base class's three further calls each.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Count() const { return m_items.Count(); }
    std::string_view At(int row) const { return m_items.At(row); }
    const IndexedStrings& Strings() const { return m_items; }
    void Insert(int row, std::string_view text);
    void Remove(int row);
    void Clear();
    // Tells the views of the inserts they have not heard of yet.
    void ShowInserted();

private:
    IndexedStrings m_items;
    int m_shownCount = 0; // the rows the views know of
    bool m_inserting = false; // inserts the views have not heard of
    int m_firstInserted = 0; // the lowest row an unshown insert went to
    // The views' persistent indexes (selection, current row) as they stood
    // when the unshown inserts began, and the rows they have moved to since.
    QModelIndexList m_persistent;
    std::vector<int> m_persistentRows;
};

class ListBoxWidget : public QListView {
public:
    ListBoxWidget(QWidget* parent, bool notify);

    ByteListModel& Items() { return m_model; }
    const ByteListModel& Items() const { return m_model; }
    int Selected();
    // Selection changes made by the program raise no notification.
    void SelectRow(int row);
    void ClearSelected();

    struct ProgramChange {
        explicit ProgramChange(ListBoxWidget* list) : m_list(list) { ++m_list->m_programChanges; }
        ~ProgramChange() { --m_list->m_programChanges; }
        ListBoxWidget* m_list;
    };

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ByteListModel m_model;
    int m_programChanges = 0;
};

class EditWidget : public QLineEdit {
public:
    explicit EditWidget(QWidget* parent) : QLineEdit(parent) { }
    ByteText bytes;
};

class ComboBoxWidget : public QComboBox {
public:
    explicit ComboBoxWidget(QWidget* parent);

    // The items' bytes, kept beside Qt's decoded texts. The program changes
    // the items only through these.
    const std::string& ItemBytes(int index) const { return m_items[static_cast<size_t>(index)]; }
    void InsertBytes(int index, std::string bytes);
    void RemoveBytes(int index);
    void ClearBytes();
    void ShowItem(int index); // selects it and puts its bytes in the edit field
    // Typing stops at the right edge of the edit field instead of scrolling
    // the text; a longer text that the program sets stays whole.
    void LimitTypingToField();
    ByteText editBytes;

private:
    std::vector<std::string> m_items;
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
