/*
 * Works out which folders to scan for pictures and which directory serves as the user's. In both
 * cases an override wins while it is not empty; otherwise the answer is computed from the platform
 * and the file system on each call, so folders that appear later are picked up.
 */
#include "StorageRoots.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

QStringList StorageRoots::androidRoots(const QString& fsRoot) {
    static const QStringList names = {QStringLiteral("sdcard"), QStringLiteral("storage"),
                                      QStringLiteral("files")};
    QStringList found;
    const QDir root(fsRoot);
    // Unsorted: the listing's own order, as the scan takes it. Links are kept: on a phone
    // /sdcard is one.
    const QFileInfoList entries = root.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // Matching ignores case, so an entry "SDCard" counts; isDir() follows links, so a link to
        // a folder passes and a dangling one does not.
        if (names.contains(entry.fileName().toLower()) && entry.isDir())
            found << QDir::cleanPath(entry.absoluteFilePath());
    }
    return found;
}

QStringList StorageRoots::roots() {
    if (!_override.isEmpty()) {
        QStringList existing;
        for (const QString& dir : _override) {
            if (QFileInfo(dir).isDir())
                existing << QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
        }
        // If none of the override's folders exist the result is empty; it does not fall back to
        // the platform's.
        return existing;
    }
#ifdef Q_OS_ANDROID
    return androidRoots();
#else
    QStringList found;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir())
        found << QDir::cleanPath(pictures);
    found << androidRoots();
    return found;
#endif
}

void StorageRoots::setOverride(const QStringList& roots) {
    _override = roots;
}

QString StorageRoots::userDirectory() {
    if (!_userDirectory.isEmpty())
        return _userDirectory;
#ifdef Q_OS_ANDROID
    const QStringList shared = androidRoots();
    // The shared storage's root, the way the phone's own gallery sees it.
    if (QFileInfo(QStringLiteral("/sdcard")).isDir())
        return QStringLiteral("/sdcard");
    // Reached only when /sdcard is no folder: the first root in listing order stands in, and
    // failing that the home folder.
    if (!shared.isEmpty())
        return shared.first();
#endif
    return QDir::cleanPath(QDir::homePath());
}

void StorageRoots::setUserDirectory(const QString& dir) {
    _userDirectory = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}
