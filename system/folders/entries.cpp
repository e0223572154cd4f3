// SPDX-License-Identifier: MIT
#include "system/folders/entries.h"

#include "system/folders/kernelentries.h"
#include "system/names/filenames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace KernelEntries;

std::vector<EntryKind> EntryKinds(const FilePath &directory, const QList<QByteArray> &names,
                                  std::vector<bool> *executable)
{
    // Each name starts as Gone and keeps its index, so a folder that won't open or a name passed
    // over below needs no further handling.
    std::vector<EntryKind> kinds(size_t(names.size()), EntryKind::Gone);
    if (executable)
        executable->assign(size_t(names.size()), false);
    // O_PATH needs no read permission on the folder: the descriptor only anchors the looks by name
    // below.
    const int dirFd = openDirectory(directory.localBytes(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return kinds;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray &name = names.at(i);
        // One lstat gives the type the kernel's entry would have had; the
        // listing's own rule does the rest.
        struct stat st;
        // The name is tested first because a path such as "a/b" would reach into another folder.
        if (name.isEmpty() || name.contains('/') || selfOrParent(name.constData()) ||
            fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone, or no entry's name
        // IFTODT turns the mode's type bits into a DT_ value (a link's 0120000 gives 10, DT_LNK),
        // so only a link costs kindOf a second look. A dangling link exists itself, hence Special,
        // not Gone.
        switch (kindOf(dirFd, name.constData(), IFTODT(st.st_mode))) {
        case Kind::Directory:
            kinds[size_t(i)] = EntryKind::Directory;
            break;
        case Kind::Regular:
            kinds[size_t(i)] = EntryKind::Regular;
            if (executable)
                (*executable)[size_t(i)] = faccessat(dirFd, name.constData(), X_OK, 0) == 0;
            break;
        case Kind::Special:
            kinds[size_t(i)] = EntryKind::Special;
            break;
        }
    }
    close(dirFd);
    return kinds;
}

QStringList ExecutableFiles(const FilePath &directory, const FolderContents &contents)
{
    QStringList executable;
    const int dirFd = openDirectory(directory.localBytes(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return executable;
    // Special entries stand among the files too, and a socket may carry execute rights, so they
    // are dropped before the look.
    for (const QString &file : contents.files)
        if (!contents.isSpecial(file) &&
            faccessat(dirFd, EncodeFileName(file).constData(), X_OK, 0) == 0)
            executable.append(file);
    close(dirFd);
    return executable;
}

ListingOptions SwitchesToList(const FilePath &file)
{
    struct stat st;
    // A failed stat, as for a dangling link, counts as not regular and so asks for system.
    const bool regular = stat(file.localPath(), &st) == 0 && S_ISREG(st.st_mode);
    return {IsHiddenName(file.baseName()), !regular};
}
