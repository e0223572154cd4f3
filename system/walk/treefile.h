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
/// trusted.
struct TreeFileOrigin
{
    quint32 user = 0;
    QByteArray machine; // /etc/machine-id, at most 32 bytes

    /// This process's.
    static TreeFileOrigin Here();
};

/// What a file of remembered trees holds: the folders, and the identity of
/// each volume they lie on (device: the file system's own id).
struct TreeFileContents
{
    QHash<quint64, quint64> volumes;
    std::vector<std::shared_ptr<RememberedFolder>> folders;
};

/// The file's bytes: a header (its format's version, the origin, the
/// length and a checksum of what follows), then the volumes and folders.
QByteArray EncodeTreeFile(const TreeFileOrigin &origin, const TreeFileContents &contents);
/// A whole file of `payload` (the volumes and folders as EncodeTreeFile
/// writes them): the header before it.
QByteArray SealTreeFile(const TreeFileOrigin &origin, QByteArrayView payload);
/// What `bytes` hold, when they are a whole file of this version, from
/// `origin`, as written (the checksum holds) and sound in every field;
/// nullopt for anything else.
std::optional<TreeFileContents> DecodeTreeFile(QByteArrayView bytes, const TreeFileOrigin &origin);
