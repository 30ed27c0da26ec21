#include "platform/command_line.h"

#include "platform/cstring.h"
#include "platform/resources.h"

#include <algorithm>
#include <string_view>

namespace {

enum class Asked { Help, Version, Session };

struct Option {
    Asked asked;
    std::string_view shortName; // empty: none
    std::string_view longName;
    std::string_view description; // empty: not in the help
    bool takesValue;
};

constexpr Option kOptions[] = {
    { Asked::Help, "h", "help", "Show this help and exit.", false },
    { Asked::Version, "v", "version", "Show the version and exit.", false },
    // Only the session manager passes it.
    { Asked::Session, "", "session", "", true },
};

const Option* Find(std::string_view name, const CommandLineRules& rules)
{
    for (const Option& option : kOptions) {
        if (option.asked == Asked::Session && !rules.sessionOption)
            continue;
        if (!name.empty() && (name == option.shortName || name == option.longName))
            return &option;
    }
    return nullptr;
}

// "Usage: ..." and the options, each name column as wide as the widest.
std::string HelpText(const std::string& program, const VersionResource* version)
{
    std::string text = "Usage: " + program + " [options]\n";
    if (version && version->description)
        text += std::string(version->description) + "\n";
    text += "\nOptions:\n";
    auto names = [](const Option& option) {
        return "-" + std::string(option.shortName) + ", --" + std::string(option.longName);
    };
    size_t width = 0;
    for (const Option& option : kOptions) {
        if (!option.description.empty())
            width = std::max(width, names(option).size());
    }
    for (const Option& option : kOptions) {
        if (option.description.empty())
            continue;
        std::string column = names(option);
        column.resize(width + 1, ' ');
        text += "  " + column + " " + std::string(option.description) + "\n";
    }
    return text;
}

CommandLineAnswer Refusal(const std::string& program, const std::string& what)
{
    return { 2, program + ": " + what + " Try '" + program + " --help'.\n", true };
}

}

std::string ProgramFileName(const char* argv0)
{
    std::string name = argv0 ? argv0 : "";
    size_t separator = name.find_last_of("\\/");
    if (separator != std::string::npos)
        name.erase(0, separator + 1);
    if (name.size() > 4 && CompareNoCase(std::string_view(name).substr(name.size() - 4), ".exe") == 0)
        name.resize(name.size() - 4);
    if (name.empty()) {
        const VersionResource* version = FindVersion();
        name = version && version->productName ? version->productName : "";
    }
    return name;
}

std::optional<CommandLineAnswer> AnswerCommandLine(int argc, const char* const* argv, const CommandLineRules& rules)
{
    if (argc <= 1)
        return std::nullopt;
    const std::string program = ProgramFileName(argv[0]);
    bool help = false;
    bool showVersion = false;
    bool positional = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i] ? argv[i] : "";
        if (!positional && argument == "--") {
            positional = true;
            continue;
        }
        if (!positional && rules.slashHelp && argument == "/?") {
            help = true;
            continue;
        }
        if (positional || argument.size() < 2 || argument[0] != '-')
            return Refusal(program, "Unexpected argument '" + std::string(argument) + "'.");
        std::string_view word = argument.substr(argument[1] == '-' ? 2 : 1);
        size_t assign = word.find('=');
        std::string_view name = word.substr(0, assign);
        const Option* option = Find(name, rules);
        if (!option)
            return Refusal(program, "Unknown option '" + std::string(name) + "'.");
        if (!option->takesValue && assign != std::string_view::npos)
            return Refusal(program, "Unexpected value after '" + std::string(argument.substr(0, argument.size() - word.size() + assign)) + "'.");
        if (option->takesValue && assign == std::string_view::npos && ++i >= argc)
            return Refusal(program, "Missing value after '" + std::string(argument) + "'.");
        switch (option->asked) {
        case Asked::Help:
            help = true;
            break;
        case Asked::Version:
            showVersion = true;
            break;
        case Asked::Session:
            break;
        }
    }
    const VersionResource* version = FindVersion();
    if (help)
        return CommandLineAnswer { 0, HelpText(program, version), false };
    if (showVersion) {
        std::string line = version ? std::string(version->productName) + " " + version->productVersion : program;
        return CommandLineAnswer { 0, line + "\n", false };
    }
    return std::nullopt;
}
