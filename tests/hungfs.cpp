// SPDX-License-Identifier: MIT
// A small file system for the tests: a mount that hangs as a network mount
// does. It holds
//
//   /open/a.txt     an ordinary folder with a file
//   /hung/...       a folder whose opening and reading block, as does a
//                   look at any name in it
//   /made/...       a folder the caller makes files in: a look at a file
//                   made there blocks as /hung does (the file's own handle,
//                   as its making returns it, answers at once)
//
// Opening or reading /hung (or anything below it) waits until standard input
// says so: a line "release" (or its end) lets every waiting call and every
// later one through, and /hung then holds b.txt, c.wav and d.avi (empty: no
// file system call reads them); a line "hang" makes /hung wait again, as a
// share that has stopped answering after it was listed (it answers "ok" on
// its standard output once that holds); a line "fail" ends every
// waiting call and every later one with an input/output error, as a network
// mount whose server has gone away does; a line "everything" makes every
// call on the mount wait so, its root's too, as a whole share that has
// stopped answering does (it answers "ok" on its standard output once that
// holds); a line "openings" answers with the number of times /open has been
// opened to be read, on a line of its own; the end of the input unmounts it.
// Run in the foreground:
//   hungfs MOUNTPOINT < control
// and unmounted with fusermount3 -u.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <set>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Used by the control thread, which is never joined: never destroyed, so
// that the end of the process cannot pull them from under it.
std::mutex &mutex = *new std::mutex;
std::condition_variable &releasedChanged = *new std::condition_variable;
bool released = false;
bool everything = false;    // every call waits, the root's as well
std::set<std::string> made; // the names made in /made
int outcome = 0;            // what the hung folder's calls end with once released
int openings = 0;           // of /open, to be read
pthread_t mainThread;

// 0, or the error a call on the hung folder ends with.
int waitIfHung(const char *path)
{
    std::unique_lock lock(mutex);
    if (!everything && (std::strncmp(path, "/hung", 5) != 0 || (path[5] != '\0' && path[5] != '/')))
        return 0;
    releasedChanged.wait(lock, [] { return released; });
    return outcome;
}

// 0, or the error any call ends with once everything hangs.
int waitIfEverythingHangs()
{
    std::unique_lock lock(mutex);
    if (!everything)
        return 0;
    releasedChanged.wait(lock, [] { return released; });
    return outcome;
}

void endHang(int ending)
{
    const std::lock_guard lock(mutex);
    if (released)
        return;
    released = true;
    outcome = ending;
    releasedChanged.notify_all();
}

// Reads the control lines: "release" lets the hung folder's calls through,
// "fail" fails them. The end of the input (the test is done, or has died)
// lets them through and unmounts: nothing is left mounted behind a test.
void readControl()
{
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        if (std::strncmp(line, "release", 7) == 0)
            endHang(0);
        else if (std::strncmp(line, "fail", 4) == 0)
            endHang(-EIO);
        else if (std::strncmp(line, "hang", 4) == 0) {
            {
                const std::lock_guard lock(mutex);
                released = false;
                outcome = 0;
            }
            const ssize_t written = write(STDOUT_FILENO, "ok\n", 3);
            (void)written;
        } else if (std::strncmp(line, "everything", 10) == 0) {
            {
                const std::lock_guard lock(mutex);
                everything = !released;
            }
            // Told once it holds: the caller's next call waits for sure.
            const ssize_t written = write(STDOUT_FILENO, "ok\n", 3);
            (void)written;
        } else if (std::strncmp(line, "openings", 8) == 0) {
            std::string count;
            {
                const std::lock_guard lock(mutex);
                count = std::to_string(openings) + "\n";
            }
            const ssize_t written = write(STDOUT_FILENO, count.data(), count.size());
            (void)written;
        }
    }
    endHang(0);
    // To the thread in fuse_main, whose wait the signal breaks: its handler
    // ends the loop, and fuse_main unmounts and returns.
    pthread_kill(mainThread, SIGTERM);
}

int getAttributes(const char *path, struct stat *st, fuse_file_info *file)
{
    std::memset(st, 0, sizeof *st);
    const std::string p(path);
    if (const int error = waitIfEverythingHangs())
        return error;
    if (p == "/" || p == "/open" || p == "/hung" || p == "/made") {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    if (p.rfind("/made/", 0) == 0) {
        {
            const std::lock_guard lock(mutex);
            if (made.count(p.substr(6)) == 0)
                return -ENOENT;
        }
        if (!file) { // a look by name, not the handle its making gives back
            std::unique_lock lock(mutex);
            releasedChanged.wait(lock, [] { return released; });
            if (outcome != 0)
                return outcome;
        }
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        return 0;
    }
    if (p == "/open/a.txt" || p.rfind("/hung/", 0) == 0) {
        if (const int error = waitIfHung(path))
            return error;
        if (p != "/open/a.txt" && p != "/hung/b.txt" && p != "/hung/c.wav" && p != "/hung/d.avi")
            return -ENOENT;
        st->st_mode = S_IFREG | 0644;
        st->st_nlink = 1;
        return 0;
    }
    return -ENOENT;
}

int openDirectory(const char *path, fuse_file_info *)
{
    if (std::strcmp(path, "/open") == 0) {
        const std::lock_guard lock(mutex);
        ++openings;
    }
    return waitIfHung(path);
}

int makeFile(const char *path, mode_t, fuse_file_info *)
{
    const std::string p(path);
    if (p.rfind("/made/", 0) != 0 || p.find('/', 6) != std::string::npos)
        return -EACCES;
    const std::lock_guard lock(mutex);
    made.insert(p.substr(6));
    return 0;
}

int readDirectory(const char *path, void *buffer, fuse_fill_dir_t fill, off_t, fuse_file_info *,
                  fuse_readdir_flags)
{
    if (const int error = waitIfHung(path))
        return error;
    const std::string p(path);
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags(0));
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags(0));
    if (p == "/") {
        fill(buffer, "hung", nullptr, 0, fuse_fill_dir_flags(0));
        fill(buffer, "made", nullptr, 0, fuse_fill_dir_flags(0));
        fill(buffer, "open", nullptr, 0, fuse_fill_dir_flags(0));
    } else if (p == "/open") {
        fill(buffer, "a.txt", nullptr, 0, fuse_fill_dir_flags(0));
    } else if (p == "/hung") {
        for (const char *name : {"b.txt", "c.wav", "d.avi"})
            fill(buffer, name, nullptr, 0, fuse_fill_dir_flags(0));
    } else if (p == "/made") {
        const std::lock_guard lock(mutex);
        for (const std::string &name : made)
            fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags(0));
    } else {
        return -ENOENT;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 2) {
        fprintf(stderr, "usage: hungfs MOUNTPOINT < control\n");
        return 2;
    }
    mainThread = pthread_self();
    std::thread(readControl).detach();
    fuse_operations operations{};
    operations.getattr = getAttributes;
    operations.opendir = openDirectory;
    operations.readdir = readDirectory;
    operations.create = makeFile;
    // In the foreground, many calls at once (one hung call must not stop
    // the others); the kernel caches nothing, so every open reaches us.
    char *args[] = {argv[0],
                    const_cast<char *>("-f"),
                    const_cast<char *>("-o"),
                    const_cast<char *>("attr_timeout=0,entry_timeout=0"),
                    argv[1],
                    nullptr};
    return fuse_main(5, args, &operations, nullptr);
}
