#pragma once

// The bookmark files saved to lately, kept as the items of the file box's
// list, most recent first, and mirrored in a section of a settings file as
// Entry1=name, Entry2=name, ... The combo box is the only copy of the list.

#include "platform/cstring.h"
#include "platform/types.h"

#include <cstdint>

class CComboBox;

class CFileHistory {
public:
    // `combo` must outlive the history; it is not owned.
    CFileHistory(LPCSTR iniFile, LPCSTR section, CComboBox* combo, std::int16_t maxFiles);

    // Fills the list from the settings file, sorted, with the edit field
    // left empty. Reading stops at the first missing or empty key. What an
    // earlier run left half written beside the file goes first.
    void Load();
    // Rewrites the section from the list, in one replacement of the file.
    void Save();
    // Deletes the first item equal to `name` (byte for byte, case included);
    // 1 when one was deleted, 0 otherwise.
    int Remove(const CString& name);
    // Moves `name` to the top of the list, keeps at most the maximum count
    // (dropping no more than two items at once), shows it in the edit field
    // and saves. Empty names and names starting with a control character
    // are ignored.
    void Add(const CString& name);

private:
    CString m_strSection;
    CString m_strIniFile;
    CComboBox* m_pCombo;
    std::int16_t m_nMaxFiles;
};
