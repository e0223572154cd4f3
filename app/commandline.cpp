// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include "shared/sharedstate.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>

namespace {

// The toolkit's options for a GUI program: taken on the toolkit's behalf
// here and left in the arguments for it.
const QList<QCommandLineOption> &toolkitOptions()
{
    static const QList<QCommandLineOption> options = [] {
        QList<QCommandLineOption> list;
        for (const char *withValue :
             {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
              "stylesheet", "qwindowgeometry", "qwindowtitle", "qwindowicon", "session", "name"})
            list.append(
                QCommandLineOption(QString::fromLatin1(withValue), {}, QStringLiteral("v")));
        for (const char *flag : {"reverse", "widgetcount", "sync", "nograb", "dograb"})
            list.append(QCommandLineOption(QString::fromLatin1(flag)));
        for (QCommandLineOption &option : list)
            option.setFlags(QCommandLineOption::HiddenFromHelp);
        return list;
    }();
    return options;
}

void print(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char *argv[])
{
    if (argc <= 1)
        return std::nullopt;
    // A core application for the parser only (the usage line, the toolkit's
    // own help): no window system is needed to answer --help.
    int probeArgc = argc;
    const QCoreApplication probe(probeArgc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QCoreApplication::setApplicationName(QStringLiteral("trawler"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRAWLER_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        ProgramTitle + QStringLiteral(": looks through the files on your disks, opens each by its "
                                      "type in the helper set up for it, and searches whole "
                                      "folder trees for a pattern.\n\nSettings are kept in "
                                      "$XDG_CONFIG_HOME/trawler/TRAWLER.INI."));
    // "-platform xcb" as the toolkit spells its options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addOptions(toolkitOptions());

    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString error = parser.positionalArguments().isEmpty()
                                  ? parser.errorText()
                                  : QStringLiteral("Unexpected argument '%1'.")
                                        .arg(parser.positionalArguments().first());
        print(
            stderr,
            QStringLiteral("trawler: %1\nTry 'trawler --help' for more information.\n").arg(error));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help-all")))
        parser.process(arguments); // prints the toolkit's options too, and exits with 0
    if (parser.isSet(help)) {
        print(stdout, parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QStringLiteral("trawler %1\n").arg(QStringLiteral(TRAWLER_VERSION)));
        return 0;
    }
    return std::nullopt;
}

const char *PreferredPlatform(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "-platform") || !strcmp(argv[i], "--platform"))
            return "";
    }
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return "";
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        return "xcb";
    return "";
}
