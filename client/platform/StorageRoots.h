#pragma once

#include <QString>
#include <QStringList>

// Where the member's pictures are kept on this device, and the user's directory that holds
// the thumbnail cache.
//
// On Android the scanned places are the entries of the file system's root whose path in
// lower case is "/sdcard", "/storage" or "/files" (the same storage is often reached through
// more than one of them), and the user's directory is the root of the shared storage. On a
// Linux desktop or phone they are the user's pictures folder followed by those Android places
// that exist, and the user's directory is the home folder. Both can be set (a setting, and the
// tests' fixture trees).
class StorageRoots {
public:
    // The folders to scan, in order; folders that do not exist are left out.
    static QStringList roots();
    // Replaces the platform's folders with `roots` (empty: the platform's again).
    static void setOverride(const QStringList& roots);
    // The entries of `fsRoot` whose path, in lower case, is one of "/sdcard", "/storage" and
    // "/files" (below `fsRoot`), in the order of the folder's listing.
    static QStringList androidRoots(const QString& fsRoot = QStringLiteral("/"));
    // The folder under which the thumbnail cache lives.
    static QString userDirectory();
    static void setUserDirectory(const QString& dir);

private:
    static inline QStringList _override;
    static inline QString _userDirectory;
};
