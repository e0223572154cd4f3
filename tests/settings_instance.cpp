// SPDX-License-Identifier: MIT
// Another instance of the program on the same settings file, as far as the
// file is concerned: it reads the settings as the program does at start,
// says "read" on its standard output, waits for a line on its standard
// input, then writes as "Quit" does (quit PATTERN DIRECTORY) or as the
// setup dialog's "Ok" does (setup VIEWER EDITOR ARCHIVER).
#include "shared/settings.h"
#include "shared/sharedstate.h"

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool quit = argc == 4 && std::strcmp(argv[1], "quit") == 0;
    const bool setup = argc == 5 && std::strcmp(argv[1], "setup") == 0;
    if (!quit && !setup) {
        std::fputs(
            "usage: settings_instance quit PATTERN DIRECTORY | setup VIEWER EDITOR ARCHIVER\n",
            stderr);
        return 2;
    }
    LoadSettings();
    std::puts("read");
    std::fflush(stdout);
    char line[16];
    if (!std::fgets(line, sizeof line, stdin))
        return 1;
    QString error;
    bool written;
    if (quit) {
        Shared().SavedPattern = QString::fromUtf8(argv[2]);
        Shared().SavedDirectory = QString::fromUtf8(argv[3]);
        written = WriteSettings(&error);
    } else {
        written = WriteSettings(QString::fromUtf8(argv[2]), QString::fromUtf8(argv[3]),
                                QString::fromUtf8(argv[4]), &error);
    }
    if (!written)
        std::fprintf(stderr, "%s\n", qPrintable(error));
    return written ? 0 : 1;
}
