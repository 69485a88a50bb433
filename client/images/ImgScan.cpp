/*
 * Walks storage folders for picture files, and turns the choice made among them into a text key
 * and back. A scan gathers every root into one list, sorts it and then drops duplicates; the sort
 * must come first, because duplicates are recognised only as neighbours. Both steps compare paths
 * through shortened, so they agree on what counts as one picture. Between calls nothing is kept
 * but the constant tables.
 */
#include "ImgScan.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <memory>
#include <vector>

const QStringList& ImgScan::extensions() {
    static const QStringList ext = {QStringLiteral("png"),  QStringLiteral("jpg"),
                                    QStringLiteral("jpeg"), QStringLiteral("gif"),
                                    QStringLiteral("PNG"),  QStringLiteral("JPG"),
                                    QStringLiteral("JPEG"), QStringLiteral("GIF")};
    return ext;
}

const QStringList& ImgScan::disabledDirs() {
    static const QStringList dirs = {QStringLiteral(".thumbnails"), QStringLiteral("android")};
    return dirs;
}

const QStringList& ImgScan::storagePrefixes() {
    static const QStringList prefixes = {
        QStringLiteral("/storage/emulated/legacy/"), QStringLiteral("/storage/emulated/0/"),
        QStringLiteral("/storage/sdcard0/"), QStringLiteral("/sdcard/")};
    return prefixes;
}

void ImgScan::scanDir(const QString& dir, QList<ImgEntry>& out) {
    // Hidden files are pictures like any other; only hidden folders are skipped. Without
    // QDir::System the listing leaves out FIFOs, sockets, devices and broken links.
    const QDir::Filters filters = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden;
    // A stack of open listings instead of recursion: the order stays that of a walk that
    // descends where a folder is listed, and no depth can overflow the call stack.
    std::vector<std::unique_ptr<QDirIterator>> open;
    open.push_back(std::make_unique<QDirIterator>(dir, filters));
    const QStringList& ext = extensions();
    while (!open.empty()) {
        // The reference is to the iterator itself, not to the vector's slot, so it survives a
        // push_back that moves the slots; after pop_back it is dead, hence the immediate continue.
        QDirIterator& it = *open.back();
        if (!it.hasNext()) {
            open.pop_back();
            continue;
        }
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            const QString name = info.fileName().toLower();
            // The root is listing 1, so at 32 open listings a folder is still entered and at 33 it
            // is passed over. The root's own name is never tested.
            if (name.startsWith(QLatin1Char('.')) || disabledDirs().contains(name) ||
                int(open.size()) > MAX_DEPTH)
                continue;
            open.push_back(std::make_unique<QDirIterator>(info.filePath(), filters));
            continue;
        }
        if (!info.isFile() || !ext.contains(info.suffix()))
            continue;
        out.append({info.filePath(), info.lastModified().toMSecsSinceEpoch(), 0});
    }
}

QList<ImgEntry> ImgScan::scan(const QStringList& roots) {
    QList<ImgEntry> list;
    for (const QString& root : roots)
        scanDir(root, list);
    sortNewestFirst(list);
    dropDuplicates(list);
    return list;
}

QString ImgScan::shortened(const QString& path) {
    for (const QString& prefix : storagePrefixes()) {
        if (path.startsWith(prefix))
            return path.mid(prefix.size());
    }
    return path;
}

void ImgScan::sortNewestFirst(QList<ImgEntry>& list) {
    // Shortened once each, not once per comparison.
    QHash<QString, QString> shortPath;
    shortPath.reserve(list.size());
    for (const ImgEntry& e : qAsConst(list))
        shortPath.insert(e.file, shortened(e.file));
    // std::sort is not stable, so the full path decides last: two mounts of one picture then come
    // out in the same order on each scan.
    std::sort(list.begin(), list.end(), [&](const ImgEntry& a, const ImgEntry& b) {
        if (a.dt != b.dt)
            return a.dt > b.dt;
        // Every path was inserted above, so these lookups never add an entry, which could
        // invalidate the first reference.
        const QString& sa = shortPath[a.file];
        const QString& sb = shortPath[b.file];
        if (sa != sb)
            return sa < sb;
        return a.file < b.file;
    });
}

void ImgScan::dropDuplicates(QList<ImgEntry>& list) {
    if (list.size() < 2)
        return;
    QList<ImgEntry> kept;
    kept.reserve(list.size());
    // "/sdcard/a.jpg" and "/storage/sdcard0/a.jpg" of one time both shorten to "a.jpg"; the first
    // is dropped. The last entry has no successor and is appended after the loop.
    for (qsizetype i = 0; i + 1 < list.size(); ++i) {
        if (shortened(list.at(i).file) != shortened(list.at(i + 1).file))
            kept.append(list.at(i));
    }
    kept.append(list.last());
    list = kept;
}

void ImgScan::applyKey(QList<ImgEntry>& list, const QString& key) {
    QHash<QString, qint64> chosen;
    for (const QString& entry : key.split(QLatin1Char('*'))) {
        // The last "#" splits, since a path may hold one itself: "/sdcard/a#1.jpg#57" gives
        // "/sdcard/a#1.jpg" and 57.
        const qsizetype hash = entry.lastIndexOf(QLatin1Char('#'));
        if (hash < 0)
            continue;
        bool ok = false;
        const qint64 id = entry.mid(hash + 1).toLongLong(&ok);
        if (ok && id > 0)
            chosen.insert(entry.left(hash), id);
    }
    if (chosen.isEmpty())
        return;
    for (ImgEntry& e : list) {
        const auto it = chosen.constFind(e.file);
        if (it != chosen.constEnd())
            e.load = it.value();
    }
}

QString ImgScan::makeKey(const QList<ImgEntry>& list, QVariantList* ids) {
    QStringList entries;
    ids->clear();
    for (const ImgEntry& e : list) {
        if (e.load <= 0)
            continue;
        // Path and id are added together, so the n-th id belongs to the n-th entry of the key;
        // with nothing chosen both stay empty.
        entries << e.file + QLatin1Char('#') + QString::number(e.load);
        *ids << e.load;
    }
    return entries.join(QLatin1Char('*'));
}
