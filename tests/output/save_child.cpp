// A run of the program that does one thing and ends, for tests that kill it
// at chosen moments or trace what it does to files: the main window takes
// the given entries into its list and its list's record, as one copy would,
// and stops itself (SIGSTOP) just before the thing under test, so that a
// tracer can take over from there.
//
//   save_child save <bookmark file> <file of entries, one per line>
//       saves the list to the bookmark file
//   save_child catch <file of entries> <file of a copied text>
//       catches the copied text
//   save_child start
//       stops before the window is made: what is traced is the start itself,
//       the list coming back from the record that is there
//
// An empty file of entries leaves the list as the start found it.

#include "entries/list_record.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "save" || mode == "catch") && argc == 4) && !(mode == "start" && argc == 2))
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    UseResources(ProgramResources());
    if (mode == "start") {
        raise(SIGSTOP);
        new CMainDlg(nullptr);
        _exit(0);
    }
    auto* window = new CMainDlg(nullptr);
    std::ifstream file(argv[mode == "save" ? 3 : 2], std::ios::binary);
    // Kept as long as the change that holds them is.
    std::vector<std::string> entries;
    for (std::string entry; std::getline(file, entry);)
        entries.push_back(entry);
    CListChange caught;
    for (const std::string& entry : entries)
        caught.Insert(window->m_listUrls.AddString(entry.c_str()), entry);
    if (!caught.IsEmpty() && !window->m_pListRecord->Write(caught))
        return 3;

    if (mode == "catch") {
        std::ifstream text(argv[3], std::ios::binary);
        std::string copied;
        std::getline(text, copied, '\0');
        raise(SIGSTOP);
        window->CatchUrls(copied.c_str());
        _exit(0);
    }
    window->m_comboFile.SetWindowText(argv[2]);
    raise(SIGSTOP);
    window->SaveToFile();
    // Straight out: what happens after the save is not under test.
    _exit(window->m_listUrls.GetCount() == 0 ? 0 : 1);
}
