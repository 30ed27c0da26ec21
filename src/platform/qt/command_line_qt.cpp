#include "platform/qt/command_line.h"

#include "platform/resources.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace qtbackend {

static int Refuse(const QString& program, const QString& what)
{
    std::fprintf(stderr, "%s: %s Try '%s --help'.\n", qPrintable(program), qPrintable(what), qPrintable(program));
    return 2;
}

// Writes an answer to standard output. An answer that did not arrive whole
// (a full disk, a reader that went away) is a failure the caller must hear
// of, so it is told in one line and the status is 1.
static int Answer(const QString& program, const QByteArray& text)
{
    // A closed pipe should give that message too, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    bool written = std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout) == static_cast<size_t>(text.size());
    written = std::fflush(stdout) == 0 && written;
    if (written)
        return 0;
    std::fprintf(stderr, "%s: cannot write to standard output: %s\n", qPrintable(program), std::strerror(errno));
    return 1;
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
    if (parser.isSet(help))
        return Answer(program, parser.helpText().toLocal8Bit());
    if (parser.isSet(showVersion)) {
        if (version)
            return Answer(program, QByteArray(version->productName) + ' ' + version->productVersion + '\n');
        return Answer(program, program.toLocal8Bit() + '\n');
    }
    return std::nullopt;
}

}
