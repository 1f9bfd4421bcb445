#pragma once
// Replacing a file so that a crash, a full disk or a killed process never leaves it
// truncated: the data goes to a temporary file in the same folder, is flushed and synced,
// and only then renamed over the old file.

#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace quellar {

// Writes data to path atomically with the given permissions (default: owner read/write,
// as for files that hold passwords). On failure the old file is untouched and error, when
// given, says why.
bool WriteFileAtomically(const QString &path, const QByteArray &data,
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner |
                                                                QFileDevice::WriteOwner,
                         QString *error = nullptr);

// For files written again at every sample (the web pages and their pictures): written whole
// under a hidden name beside path (".name.part") and renamed over it, so a reader sees the old
// file or the new one, never part of one, and a killed process leaves the old file. Not
// synced to the disk: after a power cut the next sample writes it again. Two writers of the
// same path must not overlap. The hidden name is never followed if it is a link.
bool ReplaceFileUnsynced(const QString &path, const QByteArray &data,
                         QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner,
                         QString *error = nullptr);

}  // namespace quellar

namespace quellar {

// Writes data whole into a new file in folder: under name when that is free, else under
// "stem (2).ext", "stem (3).ext", ... ("quellar-9.0 (2).tar.gz"). Nothing that is there is
// ever replaced or written through, whatever it is (a file, a link, a folder). Returns the
// path written, empty on failure (error, when given, says why).
QString WriteNewFile(const QString &folder, const QString &name, const QByteArray &data,
                     QFileDevice::Permissions permissions, QString *error = nullptr);

// Moves a file that cannot be read out of the way, so the next save does not overwrite it
// before the user has seen the message: renamed to path + ".bad" (".bad2", ".bad3", ... when
// that name is taken; nothing is ever overwritten). Returns the new path, empty on failure.
QString SetFileAside(const QString &path);

}  // namespace quellar
