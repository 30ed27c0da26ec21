// A run of the program that saves once and ends, for tests that kill it at
// chosen moments of the save: the main window takes the given entries into
// its list and its list's record, as one copy would, and with the given
// bookmark file in its file box stops itself (SIGSTOP) just before the
// Save, so that a tracer can take over from there.
//
//   save_child <bookmark file> <file of entries, one per line> [<file of a copied text>]
//
// Given a copied text, the run catches it instead of saving.

#include "entries/list_record.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    UseResources(ProgramResources());
    auto* window = new CMainDlg(nullptr);
    std::ifstream entries(argv[2], std::ios::binary);
    CListChange caught;
    for (std::string entry; std::getline(entries, entry);)
        caught.Insert(window->m_listUrls.AddString(entry.c_str()), entry);
    if (!window->m_pListRecord->Write(caught))
        return 3;
    window->m_comboFile.SetWindowText(argv[1]);

    std::string copied;
    if (argc == 4) {
        std::ifstream text(argv[3], std::ios::binary);
        std::getline(text, copied, '\0');
    }

    raise(SIGSTOP);
    if (argc == 4) {
        window->CatchUrls(copied.c_str());
        _exit(0);
    }
    window->SaveToFile();
    // Straight out: what happens after the save is not under test.
    _exit(window->m_listUrls.GetCount() == 0 ? 0 : 1);
}
