// SPDX-License-Identifier: MIT
// Walks a tree as a process of its own, with the rights it was started with
// or with fewer that it takes on itself, and writes what it found and what
// it skipped to a file, a line each: for the tests of what a kept file of
// remembered trees answers for a reader of other rights.
//
//   tree_walker OUT START PATTERN [KEPT] [--no-new-privs] [--sandbox-below DIR]
//               [--sandbox-after-a-walk]
//
// With KEPT, the walk remembers, keeps what it remembers in that file and
// saves it at the end; without, it reads every folder. --sandbox-below DIR
// lets the process read no folder outside DIR (Landlock); with
// --sandbox-after-a-walk, only after one walk it makes first. The walk reads
// on this thread alone: a sandbox holds only the thread that takes it on
// and those it starts afterwards.
#include "system/walk/rememberedtrees.h"
#include "system/walk/treewalk.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

class Collect : public TreeWalkVisitor
{
public:
    bool enter(const FilePath &) override { return true; }
    bool found(FilePath &&directory, NameList &&files) override
    {
        for (qsizetype i = 0; i < files.size(); ++i)
            lines << "found " + directory.child(files.bytes(i)).localBytes();
        return true;
    }
    void skipped(const FilePath &directory, LeftOut why) override
    {
        lines << "skipped " + directory.localBytes() + ' ' +
                     (why.hidden ? QByteArray("hidden") : QByteArray::number(why.error));
    }
    QByteArrayList lines;
};

// Folders the sandbox lets the process read.
bool allowReading(int ruleset, const char *below)
{
    landlock_path_beneath_attr rule{};
    rule.allowed_access = LANDLOCK_ACCESS_FS_READ_DIR;
    rule.parent_fd = open(below, O_PATH | O_CLOEXEC);
    const bool added = rule.parent_fd >= 0 && syscall(SYS_landlock_add_rule, ruleset,
                                                      LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    if (rule.parent_fd >= 0)
        close(rule.parent_fd);
    return added;
}

// Reading folders outside `below` refused from now on; /proc stays readable,
// for the sanitizers' look at the process's own threads at its end.
bool sandboxBelow(const QByteArray &below)
{
    landlock_ruleset_attr ruleset{};
    ruleset.handled_access_fs = LANDLOCK_ACCESS_FS_READ_DIR;
    const int fd = int(syscall(SYS_landlock_create_ruleset, &ruleset, sizeof ruleset, 0));
    if (fd < 0)
        return false;
    const bool done = allowReading(fd, below.constData()) && allowReading(fd, "/proc") &&
                      syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    close(fd);
    return done;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QByteArrayList args;
    for (int i = 1; i < argc; ++i)
        args << argv[i];
    const bool noNewPrivs = args.removeAll("--no-new-privs") > 0;
    const bool afterAWalk = args.removeAll("--sandbox-after-a-walk") > 0;
    QByteArray below;
    if (const qsizetype at = args.indexOf("--sandbox-below"); at >= 0 && at + 1 < args.size()) {
        below = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: tree_walker OUT START PATTERN [KEPT] [options]\n");
        return 2;
    }
    if (noNewPrivs && prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return 3;
    std::unique_ptr<RememberedTrees> memory;
    if (args.size() > 3) {
        memory = std::make_unique<RememberedTrees>();
        memory->keepIn(FilePath::fromLocalBytes(args.at(3)));
    }
    const FilePath start = FilePath::fromLocalBytes(args.at(1));
    const FilePattern pattern(QString::fromLocal8Bit(args.at(2)));
    const auto walk = [&] {
        Collect c;
        WalkTree(start, pattern, {}, c, WalkMode::Sequential, {}, memory.get());
        return c.lines;
    };
    if (!below.isEmpty() && afterAWalk)
        walk();
    if (!below.isEmpty() && !sandboxBelow(below))
        return 4;
    const QByteArrayList lines = walk();
    if (memory) {
        memory->settle();
        if (!memory->save())
            return 5;
    }
    QFile out(QString::fromLocal8Bit(args.at(0)));
    if (!out.open(QIODevice::WriteOnly))
        return 6;
    for (const QByteArray &line : lines)
        out.write(line + '\n');
    return 0;
}
