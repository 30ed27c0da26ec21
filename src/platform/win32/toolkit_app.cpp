// Start-up on Win32: the command line, the application object, and then the
// program's own start.

#include "platform/app.h"
#include "platform/complaints.h"
#include "platform/instance.h"
#include "platform/win32/native_app.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The name the program was started by, without its folder and ".exe".
std::string ProgramFileName(const char* argv0)
{
    std::string name = argv0 ? argv0 : "linkweir";
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    // The size must exceed 4, so a file called just ".exe" keeps its name; "linkweir.exe" is cut
    // from 12 characters to 8.
    if (name.size() > 4 && CompareNoCase(std::string_view(name).substr(name.size() - 4), ".exe") == 0)
        name.resize(name.size() - 4);
    // A path that ends in a separator leaves nothing after the cut above.
    return name.empty() ? "linkweir" : name;
}

// `version` may be null; the description line is then left out.
std::string HelpText(const std::string& program, const VersionResource* version)
{
    std::string text = "Usage: " + program + " [options]\n";
    if (version)
        text += std::string(version->description) + "\n";
    text += "\nOptions:\n"
            "  -h, --help     Show this help and exit.\n"
            "  -v, --version  Show the version and exit.\n";
    return text;
}

// Answers --help and --version, and refuses any argument the program does
// not take; nothing when the program is to start. Without a console the
// answer is a message box.
std::optional<int> AnswerCommandLine(int argc, char** argv)
{
    if (argc <= 1)
        return std::nullopt;
    const std::string program = ProgramFileName(argv[0]);
    const VersionResource* version = FindVersion();
    const std::string caption = version ? version->productName : program;
    bool help = false;
    bool showVersion = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i] ? argv[i] : "";
        std::string_view option = argument;
        // One or two dashes are treated alike, so "-help" and "--h" work too. Text without a dash,
        // and a lone "-" or "--", leave `option` empty and are refused as unexpected arguments;
        // "/?" is therefore compared as the whole argument.
        if (option.substr(0, 2) == "--")
            option.remove_prefix(2);
        else if (option.substr(0, 1) == "-")
            option.remove_prefix(1);
        else
            option = {};
        std::string refusal;
        if (option == "h" || option == "help" || argument == "/?")
            help = true;
        else if (option == "v" || option == "version")
            showVersion = true;
        else if (!option.empty())
            refusal = "Unknown option '" + std::string(option) + "'.";
        else
            refusal = "Unexpected argument '" + std::string(argument) + "'.";
        // The first bad argument ends the check with exit code 2. Help and version are answered
        // only after the loop, so "--help nonsense" is refused rather than answered.
        if (!refusal.empty()) {
            native::Tell(program + ": " + refusal + " Try '" + program + " --help'.\n", true, caption);
            return 2;
        }
    }
    // Help wins when both options are given.
    if (help) {
        native::Tell(HelpText(program, version), false, caption);
        return 0;
    }
    if (showVersion) {
        native::Tell(version ? std::string(version->productName) + " " + version->productVersion + "\n" : program + "\n", false, caption);
        return 0;
    }
    return std::nullopt;
}

}

// Returns the program's exit code. The command line is answered before the running copy is claimed
// and before InitInstance, so asking for help or the version does neither.
int RunApplication(CWinApp& app, const ResourceScript& resources, int argc, char** argv)
{
    std::vector<std::string> arguments = native::Arguments();
    std::vector<char*> utf8;
    // These pointers lead into the strings of `arguments`, which must stay alive and unchanged for
    // as long as `argv` is used.
    for (std::string& argument : arguments)
        utf8.push_back(argument.data());
    // With no arguments from the system, the ones passed in serve instead.
    if (utf8.empty())
        utf8.assign(argv, argv + argc);
    // Keeps the usual null after the last argument; `argc` leaves it out, so one argument gives a
    // vector of two and an `argc` of 1.
    utf8.push_back(nullptr);
    argc = static_cast<int>(utf8.size()) - 1;
    argv = utf8.data();

    SetProgramName(argc > 0 ? argv[0] : nullptr);
    UseResources(resources);
    if (std::optional<int> answered = AnswerCommandLine(argc, argv))
        return *answered;

    // As whoever started the program asked: a shortcut may say minimised.
    app.m_nCmdShow = native::StartupShowCommand();
    if (!app.m_pszAppName) {
        // Static because the application object keeps only a pointer to the characters, which must
        // outlast this block.
        static CString title;
        title = LoadString(AFX_IDS_APP_TITLE);
        app.m_pszAppName = title.c_str();
    }

    // Needs the name settled above, and lives until this function returns, thus through the whole
    // of Run.
    RunningCopy runningCopy(app.m_pszAppName);
    // The 1 is only a mark that another copy holds the claim, not a usable handle. It is set
    // before InitInstance so that the program can act on it there.
    app.m_hPrevInstance = runningCopy.Claim() ? 0 : 1;
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
