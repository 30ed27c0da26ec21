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
//   save_child small-disk <folder> <bytes>
//       keeps its settings on a disk of its own of that size at the folder
//       (a tmpfs in a mount namespace of its own, which another process
//       sees at /proc/<pid>/root), and takes commands, a line each, from
//       its standard input, answering each with a line: "catch <file of a
//       copied text>" (answered with the list's length), "list" (the
//       entries, a line each, then "end"), "fill" (fills the disk), "free"
//       (frees it again). The text of every message box goes
//       out as "box <text>", the box answered OK.
//
// An empty file of entries leaves the list as the start found it.

#include "entries/list_record.h"
#include "window/main_dlg.h"
#include "window/resource_script.h"

#include "platform/test_hooks.h"

#include <QApplication>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

bool WriteTo(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    out.close();
    return !out.fail();
}

// A user and mount namespace of this process's own, in which it is root
// and `folder` is a fresh tmpfs of `bytes`. Only while one thread runs.
bool MountSmallDisk(const std::string& folder, const std::string& bytes)
{
    uid_t uid = getuid();
    gid_t gid = getgid();
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && WriteTo("/proc/self/setgroups", "deny")
        && WriteTo("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
        && WriteTo("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")
        && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + bytes + ",mode=700").c_str()) == 0;
}

int TakeCommands(CMainDlg& window, const std::string& folder)
{
    const std::string filler = folder + "/filler";
    for (std::string line; std::getline(std::cin, line);) {
        if (line.rfind("catch ", 0) == 0) {
            std::ifstream text(line.substr(6), std::ios::binary);
            std::string copied;
            std::getline(text, copied, '\0');
            window.CatchUrls(copied.c_str());
            QCoreApplication::processEvents();
            std::cout << window.m_listUrls.GetCount() << std::endl;
        } else if (line == "list") {
            for (std::string_view entry : window.m_listUrls.GetTextViews())
                std::cout << entry << '\n';
            std::cout << "end" << std::endl;
        } else if (line == "fill") {
            std::ofstream out(filler, std::ios::binary);
            std::string block(4096, 'f');
            while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) { }
            std::cout << "full" << std::endl;
        } else if (line == "free") {
            std::remove(filler.c_str());
            std::cout << "freed" << std::endl;
        } else {
            std::cout << "?" << std::endl;
        }
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "save" || mode == "catch" || mode == "small-disk") && argc == 4) && !(mode == "start" && argc == 2))
        return 2;
    if (mode == "small-disk") {
        if (!MountSmallDisk(argv[2], argv[3])) {
            std::perror("save_child: no disk of its own");
            return 4;
        }
        setenv("XDG_CONFIG_HOME", argv[2], 1);
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    UseResources(ProgramResources());
    if (mode == "small-disk") {
        SetMessageBoxAnswerer([](const MessageBoxRequest& request) {
            std::cout << "box " << request.text.view() << std::endl;
            return IDOK;
        });
        auto* window = new CMainDlg(nullptr);
        return TakeCommands(*window, argv[2]);
    }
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
