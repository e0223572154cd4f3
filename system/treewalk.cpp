// SPDX-License-Identifier: MIT
#include "system/treewalk.h"

#include <cerrno>
#include <vector>

namespace {

// A directory whose subdirectories are being walked, counting down.
struct Frame
{
    FilePath path;
    QStringList subdirectories;
    QStringList files;
    qsizetype next;
};

} // namespace

WalkEnd WalkTree(const FilePath &start, const FilePattern &pattern, ListingOptions options,
                 TreeWalkVisitor &visitor)
{
    std::vector<Frame> stack;
    WalkStep step; // the start itself may be a link the user opened
    const FilePath *reading = nullptr;
    step.whileReading = [&] { return visitor.reading(*reading); };
    // Lists a directory and pushes it; false when the walk is abandoned.
    auto enter = [&](const FilePath &path) {
        if (!visitor.enter(path))
            return false;
        reading = &path;
        DirectoryListing listing = ListDirectory(path, pattern, options, ListingParts::Both, step);
        if (listing.error == ECANCELED)
            return false;
        if (!listing.ok()) {
            if (listing.error != ELOOP) // a link to a directory is not followed, silently
                visitor.skipped(path, listing.error);
            return true;
        }
        if (!step.onDevice) {
            step.onDevice = listing.device;
            step.refuseLink = true;
        }
        const qsizetype count = listing.directories.size();
        stack.push_back({path, std::move(listing.directories), std::move(listing.files), count});
        return true;
    };

    if (!enter(start))
        return WalkEnd::Abandoned;
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.next > 0) {
            --top.next;
            if (!enter(top.path.child(top.subdirectories.at(top.next))))
                return WalkEnd::Abandoned;
            continue;
        }
        if (!top.files.isEmpty() && !visitor.found(top.path, top.files))
            return WalkEnd::Abandoned;
        stack.pop_back();
    }
    return WalkEnd::Finished;
}
