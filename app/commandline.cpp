// SPDX-License-Identifier: MIT
#include "app/commandline.h"

#include "shared/settings.h"
#include "shared/sharedstate.h"
#include "system/files/descriptors.h"
#include "system/files/files.h"
#include "system/names/filenames.h"
#include "system/names/filepath.h"
#include "system/threads/taskbeside.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include <sys/stat.h>

namespace {

// The toolkit's options for a GUI program: taken on the toolkit's behalf
// here and left in the arguments for it.
const QList<QCommandLineOption> &toolkitOptions()
{
    static const QList<QCommandLineOption> options = [] {
        QList<QCommandLineOption> list;
        for (const char *withValue :
             {"platform", "platformpluginpath", "platformtheme", "plugin", "display", "style",
              "stylesheet", "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon",
              "session", "name"})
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

// False when the text could not all be written (a full disk, a closed pipe).
bool print(FILE *to, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    const bool written =
        fwrite(bytes.constData(), 1, size_t(bytes.size()), to) == size_t(bytes.size());
    return fflush(to) == 0 && written && !ferror(to);
}

// What --help and --version print: a failed write is the program's
// failure, as for any GNU program, not a silent success.
int answer(const QString &text)
{
    if (print(stdout, text))
        return 0;
    print(stderr, QStringLiteral("trawler: write error: %1\n").arg(ErrnoText(errno)));
    return 1;
}

// A name from the command line, as a terminal may safely show it: control
// characters (ESC, BEL, CR, ... and the C1 range) as octal escapes of their
// bytes ("\033"), a backslash doubled, the rest as it is shown on screen.
QString terminalSafe(const QString &text)
{
    QString safe;
    for (const QChar c : DisplayFileName(text)) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) {
            for (const char byte : QString(c).toUtf8())
                safe += QStringLiteral("\\%1").arg(uint(uchar(byte)), 3, 8, QChar(u'0'));
        } else if (u == u'\\') {
            safe += QStringLiteral("\\\\");
        } else {
            safe += c;
        }
    }
    return safe;
}

// A folder, or a file in its folder; nullopt (with the reason) for a path
// that names nothing. Relative paths are taken from the working folder, and
// a link is kept as typed: the lists show the path the user gave.
std::optional<StartLocation> locationOf(const QByteArray &raw, QString *why)
{
    const FilePath path = FilePath::fromLocalBytes(raw).absolute();
    if (IsDirectory(path))
        return StartLocation{path, {}};
    struct stat st;
    if (lstat(path.localPath(), &st) != 0) {
        *why = ErrnoText(errno);
        return std::nullopt;
    }
    return StartLocation{path.parent(), path.name()};
}

} // namespace

namespace {
// What the toolkit said as it started, held back: should the start fail,
// its first word is the reason, and its last (advice to reinstall the
// program) is no use to anyone.
QStringList &toldAtStart()
{
    static QStringList told;
    return told;
}
} // namespace

QString SilentConfigurationFolder(int milliseconds)
{
    // The toolkit's own first look, asked beside: on a hung share it never
    // returns, and its thread is left to it.
    const FilePath folder = ConfigurationFolder();
    const QByteArray looked = folder.localBytes() + "/QtProject/qtlogging.ini";
    TaskBeside<bool> look(
        [looked] {
            struct stat st;
            stat(looked.constData(), &st);
            return true;
        },
        milliseconds, [](bool) {});
    if (look.takeAnswer())
        return {};
    return QStringLiteral("trawler: %1 does not answer. The toolkit reads its configuration "
                          "there before any window opens, so none opens until it answers. To "
                          "start without it, set XDG_CONFIG_HOME to a folder on a local disk.\n")
        .arg(folder.displayText());
}

DisplayStartGuard::DisplayStartGuard()
{
    m_before = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &, const QString &message) {
            if (type != QtFatalMsg) {
                toldAtStart().append(message);
                return;
            }
            const QString reason = toldAtStart().isEmpty() ? message : toldAtStart().first();
            print(stderr, QStringLiteral("trawler: no display could be opened: %1\n").arg(reason));
            std::_Exit(1);
        });
}

DisplayStartGuard::~DisplayStartGuard()
{
    qInstallMessageHandler(m_before);
    for (const QString &message : std::exchange(toldAtStart(), {}))
        print(stderr, message + u'\n');
}

std::optional<int> RefuseWithoutDescriptors()
{
    // What a start needs here, with room to spare: the display connection,
    // its event and wake-up descriptors, fonts, the folder and mount
    // watches, the settings file and a helper's start. Below this the
    // window system fails part way, often on a box it cannot paint.
    constexpr long Needed = 16;
    const DescriptorRoom room = CurrentDescriptorRoom();
    if (room.limit == 0 || room.free >= Needed)
        return std::nullopt;
    print(stderr, QStringLiteral("trawler: too few file descriptors (limit %1)\n").arg(room.limit));
    return 1;
}

std::optional<int> RefuseWithoutDisplay(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-platform", "--platform", "-display", "--display"})
            if (!strcmp(argv[i], option))
                return std::nullopt;
    }
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return std::nullopt;
    print(stderr, QStringLiteral("trawler: no display was found: neither DISPLAY nor "
                                 "WAYLAND_DISPLAY is set, so no window can open.\n"));
    return 1;
}

namespace {

// The parser with the program's options, the toolkit's it takes, and its
// one positional argument.
void describeOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        ProgramTitle + QStringLiteral(": looks through the files on your disks, opens each by its "
                                      "type in the helper set up for it, and searches whole "
                                      "folder trees for a pattern.\n\nSettings are kept in "
                                      "$XDG_CONFIG_HOME/trawler/TRAWLER.INI."));
    // "-platform xcb" as the toolkit spells its options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions(toolkitOptions());
    parser.addPositionalArgument(
        QStringLiteral("folder-or-file"),
        QStringLiteral("Open the browser on this folder for this run, or on the folder of this "
                       "file with the file highlighted. Without it, the folder shown at the last "
                       "Quit."),
        QStringLiteral("[FOLDER | FILE]"));
}

// The help, the usage line naming the program as it is installed, not the
// path it was started by; with `all`, the toolkit's own options it takes.
QString helpTextOf(const QCommandLineParser &parser, bool all)
{
    QString helpText = parser.helpText();
    const qsizetype usageEnd = helpText.indexOf(u' ', helpText.indexOf(u':') + 2);
    helpText.replace(0, usageEnd, QStringLiteral("Usage: trawler"));
    if (!all)
        return helpText;
    return helpText + QStringLiteral("\nToolkit options:\n"
                                     "  -platform <name>     The window system: xcb, wayland, "
                                     "offscreen, ...\n"
                                     "  -display <display>   The X display to open.\n"
                                     "  -reverse, -nograb, -dograb, -sync, -session <id>, -name "
                                     "<name>\n"
                                     "                       As the toolkit defines them.\n"
                                     "  -style, -stylesheet, -geometry, -title, -qwindowicon\n"
                                     "                       Accepted and ignored: the windows "
                                     "keep their own look,\n"
                                     "                       size, place, titles and icon.\n");
}

// A command line the program cannot take: said, with the status 2.
int refuse(const QString &error)
{
    print(stderr,
          QStringLiteral("trawler: %1\nTry 'trawler --help' for more information.\n").arg(error));
    return 2;
}

} // namespace

std::optional<int> AnswerCommandLine(int argc, char *argv[], std::optional<StartLocation> *location)
{
    if (argc <= 1)
        return std::nullopt;
    // A core application for the parser only (the usage line, the toolkit's
    // own help): no window system is needed to answer --help.
    int probeArgc = argc;
    const QCoreApplication probe(probeArgc, argv);
    // The arguments as the text the lists hold, which gives each one's
    // bytes back exactly: a path that is not UTF-8 reaches the parser and
    // comes out of it unchanged.
    QStringList arguments;
    for (int i = 0; i < probeArgc; ++i) // what the core application left of them
        arguments.append(DecodeFileName(QByteArray(argv[i])));
    QCoreApplication::setApplicationName(QStringLiteral("trawler"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TRAWLER_VERSION));
    QCommandLineParser parser;
    describeOptions(parser);

    if (!parser.parse(arguments))
        return refuse(terminalSafe(parser.errorText()));
    if (parser.positionalArguments().size() > 1)
        return refuse(QStringLiteral("Unexpected argument '%1'.")
                          .arg(terminalSafe(parser.positionalArguments().at(1))));
    if (parser.isSet(QStringLiteral("help-all")))
        return answer(helpTextOf(parser, true));
    if (parser.isSet(QStringLiteral("help")))
        return answer(helpTextOf(parser, false));
    if (parser.isSet(QStringLiteral("version")))
        return answer(QStringLiteral("trawler %1\n").arg(QStringLiteral(TRAWLER_VERSION)));
    if (!parser.positionalArguments().isEmpty()) {
        const QString argument = parser.positionalArguments().first();
        QString why;
        *location = locationOf(FilePath::fromText(argument).localBytes(), &why);
        if (!*location) {
            print(
                stderr,
                QStringLiteral("trawler: cannot open '%1': %2\n").arg(terminalSafe(argument), why));
            return 2;
        }
    }
    return std::nullopt;
}

void DropIgnoredToolkitOptions(int &argc, char *argv[])
{
    // The toolkit would apply these to whichever window opens first (the
    // splash): a look, size, place, title or icon no window of ours keeps.
    static const char *const ignored[] = {
        "style", "stylesheet",   "geometry",    "qwindowgeometry",
        "title", "qwindowtitle", "qwindowicon",
    };
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        const std::string_view name =
            word.substr(std::min(word.size(), word.find_first_not_of('-')));
        const std::string_view key = name.substr(0, name.find('='));
        const bool drop =
            word.starts_with('-') && std::any_of(std::begin(ignored), std::end(ignored),
                                                 [key](const char *o) { return key == o; });
        if (drop) {
            if (key.size() == name.size())
                ++i; // and its value, the next word
            continue;
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    argc = kept;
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
