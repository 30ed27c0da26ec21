// A run of the program that saves once and ends, for tests that kill it at
// chosen moments of the save: the main window with the given entries in its
// list and the given bookmark file in its file box stops itself (SIGSTOP)
// just before the Save, so that a tracer can take over from there.
//
//   save_child <bookmark file> <file of entries, one per line>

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
    if (argc != 3)
        return 2;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    UseResources(ProgramResources());
    auto* window = new CMainDlg(nullptr);
    std::ifstream entries(argv[2], std::ios::binary);
    for (std::string entry; std::getline(entries, entry);)
        window->m_listUrls.AddString(entry.c_str());
    window->m_comboFile.SetWindowText(argv[1]);

    raise(SIGSTOP);
    window->SaveToFile();
    // Straight out: what happens after the save is not under test.
    _exit(window->m_listUrls.GetCount() == 0 ? 0 : 1);
}
