#pragma once

#include "ImgEntry.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

// The rules by which the image chooser finds the device's pictures and carries a choice
// between openings. Plain functions on paths and lists, safe to run on any thread: the
// chooser runs the scan on a worker so that walking a large storage never stops the screen.
class ImgScan {
public:
    // File extensions taken, compared exactly: a capital first letter alone ("Jpg") is none.
    static const QStringList& extensions();
    // Folder names skipped (compared in lower case); any folder whose name begins with "." is
    // skipped as well.
    static const QStringList& disabledDirs();
    // Mount prefixes removed before two paths are compared, in this order.
    static const QStringList& storagePrefixes();
    // Folders deeper than this below a root are not walked: each level holds a folder open,
    // and a tree made deep on purpose must not use up the process's descriptors.
    static constexpr int MAX_DEPTH = 32;

    // Appends the pictures below `dir` in the order of each folder's listing, descending into
    // a folder where it is listed. Symbolic links are skipped (files and folders alike), and
    // so are FIFOs, sockets and devices. Folders that cannot be read give nothing.
    static void scanDir(const QString& dir, QList<ImgEntry>& out);
    // Every root in turn, then newest first, then one entry per picture reached through two
    // mount points (dropDuplicates).
    static QList<ImgEntry> scan(const QStringList& roots);
    // Newest first. Entries of one time are ordered by their shortened path, so that one
    // picture reached through two mount points always stands in one pair.
    static void sortNewestFirst(QList<ImgEntry>& list);
    // Compares each entry with the next after removing the first storage prefix that begins
    // each path; of two equal ones the first is dropped. Only neighbours are compared.
    static void dropDuplicates(QList<ImgEntry>& list);
    static QString shortened(const QString& path);

    // The selection key: "path#id" entries joined by "*".
    // Gives each entry of `list` whose path is in `key` that entry's id as its `load`.
    static void applyKey(QList<ImgEntry>& list, const QString& key);
    // The key of the entries whose `load` is above 0, in list order, and their ids.
    static QString makeKey(const QList<ImgEntry>& list, QVariantList* ids);
};
