#include "platform/qt/command_line.h"

#include "platform/resources.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qtbackend {

static int Refuse(const QString& program, const QString& what)
{
    std::fprintf(stderr, "%s: %s Try '%s --help'.\n", qPrintable(program), qPrintable(what), qPrintable(program));
    return 2;
}

std::optional<int> AnswerCommandLine(int argc, char** argv)
{
    if (argc <= 1)
        return std::nullopt;
    // A plain application object needs no display. Told the program's bare
    // name, it shows that in the usage line rather than the path it was
    // started by.
    std::string name = std::filesystem::path(argv[0]).filename().string();
    std::vector<char*> arguments(argv, argv + argc);
    arguments[0] = name.data();
    int count = argc;
    QCoreApplication core(count, arguments.data());
    const VersionResource* version = FindVersion();
    const QString program = QCoreApplication::applicationName();

    QCommandLineParser parser;
    if (version)
        parser.setApplicationDescription(QString::fromUtf8(version->description));
    // "-session" as well as "--session": the desktop's session manager
    // restarts a program with the session it had, which Qt picks up itself.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({ QStringLiteral("h"), QStringLiteral("help") }, QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion(
        { QStringLiteral("v"), QStringLiteral("version") }, QStringLiteral("Show the version and exit."));
    QCommandLineOption session(QStringLiteral("session"), QString(), QStringLiteral("id"));
    session.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({ help, showVersion, session });

    if (!parser.parse(QCoreApplication::arguments()))
        return Refuse(program, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Refuse(program, QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first()));
    if (parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    if (parser.isSet(showVersion)) {
        if (version)
            std::printf("%s %s\n", version->productName, version->productVersion);
        else
            std::printf("%s\n", qPrintable(program));
        return 0;
    }
    return std::nullopt;
}

}
