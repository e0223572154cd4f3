// SPDX-License-Identifier: MIT
#pragma once

#include "system/walk/rememberedtrees.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>

#include <memory>
#include <optional>
#include <vector>

/// Who wrote a file of remembered trees, and where: a file of another user,
/// or from another machine (a home folder shared between two), is never
/// trusted. What the file holds was read with the writer's rights; the
/// user alone does not say them (groups, capabilities, a sandbox differ
/// from one process of the user to another).
struct TreeFileOrigin
{
    quint32 user = 0;
    QByteArray machine; // /etc/machine-id, at most 32 bytes
    quint64 rights = 0; // a digest of ReaderRights()

    /// This process's.
    static TreeFileOrigin Here();
};

/// What decides which folders this process may read, as the kernel keeps it
/// for the process: its user and group ids, supplementary groups, effective
/// capabilities, no_new_privs and seccomp (from /proc/self/status), and its
/// security label (/proc/self/attr/current) where there is one. Read once: the
/// program never changes its own credentials, and a group left or joined
/// counts from the next login.
const QByteArray &ReaderRights();

/// Whether `path` is spelled as a walk spells the folders it reads: absolute,
/// with no empty part, no "." and no "..", no "/" at its end (but the root).
/// A folder is remembered under that spelling alone, so that it has one record.
bool IsWalkPath(QByteArrayView path);

/// What a file of remembered trees holds: the folders, and the identity of
/// each volume they lie on (device: the file system's own id).
struct TreeFileContents
{
    QHash<quint64, quint64> volumes;
    std::vector<std::shared_ptr<RememberedFolder>> folders;
    quint64 rights = 0; // the writer's (TreeFileOrigin::rights)
};

/// The file's bytes: a header (its format's version, the origin, the
/// length and a checksum of what follows), then the volumes and folders.
QByteArray EncodeTreeFile(const TreeFileOrigin &origin, const TreeFileContents &contents);
/// A whole file of `payload` (the volumes and folders as EncodeTreeFile
/// writes them): the header before it.
QByteArray SealTreeFile(const TreeFileOrigin &origin, QByteArrayView payload);
/// What `bytes` hold, when they are a whole file of this version, of
/// `origin`'s user and machine, as written (the checksum holds) and sound in
/// every field; nullopt for anything else. The writer's rights come back in
/// `rights`, for the caller to hold against its own.
std::optional<TreeFileContents> DecodeTreeFile(QByteArrayView bytes, const TreeFileOrigin &origin);
