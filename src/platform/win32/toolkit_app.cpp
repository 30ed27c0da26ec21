// Start-up on Win32: the command line as the system has it, and where its
// answer is said; the rest of the start is the layer's (platform/start_up.h).

#include "platform/app.h"
#include "platform/start_up.h"
#include "platform/win32/native_app.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

int RunApplication(CWinApp& app, const ResourceScript& resources, int argc, char** argv)
{
    std::vector<std::string> arguments = win32::Arguments();
    std::vector<char*> utf8;
    for (std::string& argument : arguments)
        utf8.push_back(argument.data());
    if (utf8.empty())
        utf8.assign(argv, argv + argc);
    utf8.push_back(nullptr);
    argc = static_cast<int>(utf8.size()) - 1;
    argv = utf8.data();

    CommandLineRules rules;
    rules.slashHelp = true;
    if (std::optional<CommandLineAnswer> answer = BeginStartUp(resources, argc, argv, rules)) {
        // Without a console the answer shows in a message box, captioned
        // with the program's name.
        const VersionResource* version = FindVersion();
        win32::Tell(answer->text, answer->refusal, version ? version->productName : ProgramFileName(argv[0]));
        return answer->status;
    }
    // As whoever started the program asked: a shortcut may say minimised.
    return RunApplicationObject(app, win32::StartupShowCommand());
}
