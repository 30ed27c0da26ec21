#include "output/file_history.h"

#include "platform/controls.h"
#include "platform/profile.h"

#include <climits>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Names are file paths, so any path the system accepts is read back whole.
constexpr int kNameBufferSize = PATH_MAX;

CString EntryKey(int number)
{
    return CString("Entry") + CString(std::to_string(number));
}

bool StartsWithControlCharacter(const CString& name)
{
    auto first = static_cast<unsigned char>(name.GetAt(0));
    return (first >= 0x01 && first <= 0x1F) || first == 0x7F;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// What the settings file cannot give back as it is: a line break ends the
// line, and blanks at either end of a value do not count.
bool FitsTheSettingsFile(std::string_view name)
{
    return name.find_first_of("\r\n") == std::string_view::npos && !name.empty() && !IsBlank(name.front())
        && !IsBlank(name.back());
}

} // namespace

CFileHistory::CFileHistory(LPCSTR iniFile, LPCSTR section, CComboBox* combo, std::int16_t maxFiles)
    : m_strSection(section)
    , m_strIniFile(iniFile)
    , m_pCombo(combo)
    , m_nMaxFiles(maxFiles)
{
}

void CFileHistory::Load()
{
    // Left by a run that ended while rewriting the file.
    RemoveStalePrivateProfileCopies(m_strIniFile);
    m_pCombo->ResetContent();
    std::vector<char> value(kNameBufferSize);
    for (int number = 1;; ++number) {
        int length = GetPrivateProfileString(m_strSection, EntryKey(number), "", value.data(),
            kNameBufferSize, m_strIniFile);
        if (length <= 0)
            break;
        m_pCombo->AddString(value.data());
    }
    m_pCombo->SetCurSel(-1);
}

void CFileHistory::Save()
{
    // One rewrite for the whole section: the file holds the old names or the
    // new ones, never a part of either. A name the file cannot hold takes no
    // number, so it leaves no gap at which the next start would stop reading.
    std::string section;
    int number = 1;
    int count = m_pCombo->GetCount();
    for (int i = 0; i < count; ++i) {
        if (m_pCombo->GetLBTextLen(i) == CB_ERR)
            continue;
        CString name;
        m_pCombo->GetLBText(i, name);
        if (!FitsTheSettingsFile(name.view()))
            continue;
        section += EntryKey(number++).view();
        section += '=';
        section += name.view();
        section += '\0';
    }
    section += '\0';
    WritePrivateProfileSection(m_strSection, section.data(), m_strIniFile);
}

int CFileHistory::Remove(const CString& name)
{
    int count = m_pCombo->GetCount();
    for (int i = 0; i < count; ++i) {
        if (m_pCombo->GetLBTextLen(i) == CB_ERR)
            continue;
        CString item;
        m_pCombo->GetLBText(i, item);
        if (item == name) {
            m_pCombo->DeleteString(i);
            return 1;
        }
    }
    return 0;
}

void CFileHistory::Add(const CString& name)
{
    if (name.IsEmpty() || StartsWithControlCharacter(name))
        return;
    while (Remove(name))
        ;
    m_pCombo->InsertString(0, name);
    for (int pass = 0; pass < 2; ++pass) {
        if (m_pCombo->GetCount() > m_nMaxFiles)
            m_pCombo->DeleteString(m_nMaxFiles);
    }
    m_pCombo->SetWindowText(name);
    Save();
}
