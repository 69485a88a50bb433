/*
 * Checks which pictures a folder scan reports, how the list is sorted and thinned out, and how
 * chosen pictures travel in a text key. The scan tests build a real tree in a temporary folder
 * with make(), run the scan and compare paths. The duplicate and key tests touch no disk: they
 * fill ImgEntry lists by hand and pass them on, sorting before dropping duplicates and applying a
 * key before making the next one. The last test covers the search for storage folders and the
 * override that replaces it.
 */
#include "images/ImgScan.h"
#include "platform/StorageRoots.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// Makes the fixture tree: "dir/name" a small file; "name -> target" a symbolic link;
// "fifo:name" a FIFO; a path ending in "/" a folder.
void make(const QString& root, const QString& entry) {
    if (entry.startsWith(QLatin1String("fifo:"))) {
        const QString path = root + QLatin1Char('/') + entry.mid(5);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A failing QVERIFY returns from this helper alone: the test is marked as failed, but its
        // caller runs on with an incomplete tree.
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0);
        return;
    }
    const qsizetype arrow = entry.indexOf(QLatin1String(" -> "));
    // For "link.jpg -> real/a.jpg" the arrow is at 8, so the link is "link.jpg" and the target
    // starts at 12, after the four characters of the arrow.
    if (arrow > 0) {
        const QString path = root + QLatin1Char('/') + entry.left(arrow);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // The target is made absolute under the root and need not exist, which is how the broken
        // link of the tests is made.
        QVERIFY(QFile::link(root + QLatin1Char('/') + entry.mid(arrow + 4), path));
        return;
    }
    if (entry.endsWith(QLatin1Char('/'))) {
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + entry));
        return;
    }
    const QString path = root + QLatin1Char('/') + entry;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One byte, not a real picture: the rows that expect such files in the list hold only while
    // the scan goes by name and kind of file.
    f.write("x");
}

QList<ImgEntry> entries(const QList<QPair<QString, qint64>>& list) {
    QList<ImgEntry> out;
    for (const auto& [path, dt] : list)
        out.append({path, dt, 0});
    return out;
}

QStringList paths(const QList<ImgEntry>& list) {
    QStringList out;
    for (const ImgEntry& e : list)
        out << e.file;
    return out;
}

using Pairs = QList<QPair<QString, qint64>>;

} // namespace

// The macro needs the alias, since the comma inside QPair<QString, qint64> would split the type
// into two macro arguments. It has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Pairs)

// Which files of a storage the chooser lists, in which order, once per picture, and how a
// choice travels in the selection key.
class TestImgScan : public QObject {
    Q_OBJECT

private slots:
    void scanRules_data() {
        QTest::addColumn<QStringList>("tree");
        QTest::addColumn<QStringList>("listed");
        // An extension counts in all small or all capital letters, so "i.Jpg" and "k.jpG" stay
        // out. A bare "jpg" has no extension, and in "o.jpg.txt" the last one decides.
        QTest::newRow("extensions, case included")
            << QStringList{"a.jpg",  "b.JPG", "c.jpeg", "d.JPEG",   "e.png", "f.PNG",
                           "g.gif",  "h.GIF", "i.Jpg",  "j.Png",    "k.jpG", "l.bmp",
                           "m.webp", "n.txt", "jpg",    "o.jpg.txt"}
            << QStringList{"a.jpg", "b.JPG", "c.jpeg", "d.JPEG",
                           "e.png", "f.PNG", "g.gif",  "h.GIF"};
        // The whole folder name has to match, at the top or deeper: "DCIM/android" is skipped,
        // "androidx" is not.
        QTest::newRow("folders named android, in any case")
            << QStringList{"Android/data/a.jpg", "ANDROID/b.jpg", "DCIM/android/c.jpg",
                           "androidx/d.jpg", "DCIM/e.jpg"}
            << QStringList{"androidx/d.jpg", "DCIM/e.jpg"};
        // The dot matters for folders, not for files: "DCIM/.e.jpg" is listed, while a picture
        // under ".hidden" is not.
        QTest::newRow("dot folders")
            << QStringList{".thumbnails/a.jpg", ".Thumbnails/b.jpg", ".vpm/.thumbnails/c.jpg",
                           ".hidden/d.jpg",     "DCIM/.e.jpg",       "DCIM/f.jpg",
                           "thumbnails/g.jpg"}
            << QStringList{"DCIM/.e.jpg", "DCIM/f.jpg", "thumbnails/g.jpg"};
        // The picture in "real" must come out once, neither again through the link to the file nor
        // through the link to its folder. The FIFO has a picture's name but is no regular file.
        QTest::newRow("links and other special files")
            << QStringList{"real/a.jpg", "link.jpg -> real/a.jpg", "folder -> real",
                           "broken.jpg -> nowhere.jpg", "fifo:pipe.jpg"}
            << QStringList{"real/a.jpg"};
        QTest::newRow("deep folders") << QStringList{"1/2/3/4/5/6/7/8/a.png", "empty/"}
                                      << QStringList{"1/2/3/4/5/6/7/8/a.png"};
    }
    void scanRules() {
        QFETCH(QStringList, tree);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        for (const QString& entry : tree)
            make(dir.path(), entry);
        QList<ImgEntry> found;
        ImgScan::scanDir(dir.path(), found);
        QStringList rel;
        // Cuts off the root and the slash after it, so the rows can hold paths relative to a
        // temporary folder whose name changes from run to run.
        for (const ImgEntry& e : found)
            rel << e.file.mid(dir.path().size() + 1);
        // scanDir promises no order here, so both sides are sorted before they are compared.
        rel.sort();
        listed.sort();
        QCOMPARE(rel, listed);
    }

    // A tree deeper than the scan goes is cut there, not followed to its end.
    void depthIsCapped() {
        QTemporaryDir dir;
        QString deep;
        // Five folders more than the limit, so the bottom picture lies past it whether or not the
        // root counts as a level.
        for (int i = 0; i < ImgScan::MAX_DEPTH + 5; ++i)
            deep += QStringLiteral("d/");
        make(dir.path(), QStringLiteral("top.jpg"));
        make(dir.path(), deep + QStringLiteral("bottom.jpg"));
        QList<ImgEntry> found;
        ImgScan::scanDir(dir.path(), found);
        QCOMPARE(paths(found), QStringList{dir.path() + QStringLiteral("/top.jpg")});
    }

    void newestFirst() {
        QTemporaryDir dir;
        const QStringList names{"old.jpg", "new.jpg", "mid.jpg"};
        // Ages in seconds. The files are made in the order old, new, mid, so neither the order of
        // creation nor its reverse can pass for the right one.
        const QList<int> ages{3000, 10, 500};
        for (int i = 0; i < names.size(); ++i) {
            make(dir.path(), names.at(i));
            QFile f(dir.filePath(names.at(i)));
            // setFileTime works on an open file. ReadWrite leaves the content as it is.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-ages.at(i)),
                                  QFileDevice::FileModificationTime));
        }
        const QList<ImgEntry> list = ImgScan::scan({dir.path()});
        QCOMPARE(paths(list), (QStringList{dir.filePath("new.jpg"), dir.filePath("mid.jpg"),
                                           dir.filePath("old.jpg")}));
        // A root that is gone, or empty, gives nothing and breaks nothing.
        QVERIFY(ImgScan::scan({dir.filePath("missing")}).isEmpty());
    }

    void duplicates_data() {
        QTest::addColumn<Pairs>("input");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("one picture through two mounts")
            << Pairs{{"/sdcard/DCIM/a.jpg", 5}, {"/storage/emulated/0/DCIM/a.jpg", 5}}
            << QStringList{"/storage/emulated/0/DCIM/a.jpg"};
        // Three mounts of one storage shrink to one entry. In this row and the one above, the path
        // that stays is the one that sorts last as text.
        QTest::newRow("legacy and sdcard0 prefixes") << Pairs{{"/storage/emulated/legacy/b.png", 7},
                                                              {"/storage/sdcard0/b.png", 7},
                                                              {"/sdcard/b.png", 7}}
                                                     << QStringList{"/storage/sdcard0/b.png"};
        // Name and time agree, but the rest of the path behind the mount differs, so these are two
        // pictures. They come out DCIM first although the test reverses the input.
        QTest::newRow("same name, other folders")
            << Pairs{{"/sdcard/DCIM/a.jpg", 5}, {"/sdcard/Pictures/a.jpg", 5}}
            << QStringList{"/sdcard/DCIM/a.jpg", "/sdcard/Pictures/a.jpg"};
        // The first and last paths differ only by mount, but their times 9 and 7 put the picture
        // with time 8 between them, so both stay.
        QTest::newRow("only neighbours are compared")
            << Pairs{{"/sdcard/a.jpg", 9}, {"/x/b.jpg", 8}, {"/storage/emulated/0/a.jpg", 7}}
            << QStringList{"/sdcard/a.jpg", "/x/b.jpg", "/storage/emulated/0/a.jpg"};
        QTest::newRow("a prefix elsewhere in the path is no mount")
            << Pairs{{"/home/sdcard/a.jpg", 4}, {"/home/a.jpg", 4}}
            << QStringList{"/home/a.jpg", "/home/sdcard/a.jpg"};
        QTest::newRow("one picture") << Pairs{{"/sdcard/a.jpg", 1}} << QStringList{"/sdcard/a.jpg"};
    }
    void duplicates() {
        QFETCH(Pairs, input);
        QFETCH(QStringList, kept);
        QList<ImgEntry> list = entries(input);
        // Equal times stand in any order before sorting; the sort must still pair them.
        std::reverse(list.begin(), list.end());
        // Has to run before dropDuplicates, which compares neighbours: sorting is what brings two
        // paths of one picture together.
        ImgScan::sortNewestFirst(list);
        ImgScan::dropDuplicates(list);
        QCOMPARE(paths(list), kept);
    }

    // A key is a list of "path#id" items joined by "*". The loads column holds the id expected for
    // each file in list order, with 0 for a picture that is not chosen.
    void key_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QList<qint64>>("loads");
        QTest::addColumn<QString>("next");
        const QStringList files{"/p/c.jpg", "/p/b.jpg", "/p/a#1.jpg", "/p/x*y.jpg"};
        QTest::newRow("empty key") << "" << files << QList<qint64>{0, 0, 0, 0} << "";
        QTest::newRow("round trip") << "/p/c.jpg#12*/p/b.jpg#7" << files
                                    << QList<qint64>{12, 7, 0, 0} << "/p/c.jpg#12*/p/b.jpg#7";
        QTest::newRow("list order, not key order")
            << "/p/b.jpg#7*/p/c.jpg#12" << files << QList<qint64>{12, 7, 0, 0}
            << "/p/c.jpg#12*/p/b.jpg#7";
        QTest::newRow("a picture that is gone is forgotten")
            << "/p/gone.jpg#3*/p/b.jpg#7" << files << QList<qint64>{0, 7, 0, 0} << "/p/b.jpg#7";
        // "/p/a#1.jpg#44" splits into the path "/p/a#1.jpg" and the id 44. A split at the first #
        // would look for "/p/a".
        QTest::newRow("the id follows the last #")
            << "/p/a#1.jpg#44" << files << QList<qint64>{0, 0, 44, 0} << "/p/a#1.jpg#44";
        // Cut at the "*", the key falls into "/p/x" and "y.jpg#5", and neither is a listed file.
        QTest::newRow("a path with * cannot be carried")
            << "/p/x*y.jpg#5" << files << QList<qint64>{0, 0, 0, 0} << "";
        QTest::newRow("entries without # or a number match nothing")
            << "/p/c.jpg*/p/b.jpg#seven*/p/a#1.jpg#-2" << files << QList<qint64>{0, 0, 0, 0} << "";
    }
    void key() {
        QFETCH(QString, key);
        QFETCH(QStringList, files);
        QFETCH(QList<qint64>, loads);
        QFETCH(QString, next);
        QList<ImgEntry> list;
        for (const QString& f : files)
            list.append({f, 0, 0});
        ImgScan::applyKey(list, key);
        QList<qint64> got;
        QVariantList expectedIds;
        for (const ImgEntry& e : list) {
            // Ids above 0 are collected in list order, because makeKey has to hand them out in the
            // same order as it writes the key.
            got << e.load;
            if (e.load > 0)
                expectedIds << e.load;
        }
        QCOMPARE(got, loads);
        QVariantList ids;
        QCOMPARE(ImgScan::makeKey(list, &ids), next);
        QCOMPARE(ids, expectedIds);
    }

    void storageRoots() {
        QTemporaryDir fs;
        // Capitals do not matter for "Storage", but the name must fit as a whole ("FILES.d" does
        // not) and belong to a folder ("sdcard.txt" is a file).
        const QStringList tree{"sdcard/",  "Storage/", "files/",
                               "FILES.d/", "system/",  "sdcard.txt"};
        for (const QString& entry : tree)
            make(fs.path(), entry);
        QStringList roots = StorageRoots::androidRoots(fs.path());
        // Sorting by character code puts the capital S of "Storage" before the small letters,
        // hence the expected order.
        roots.sort();
        QCOMPARE(roots, (QStringList{fs.filePath("Storage"), fs.filePath("files"),
                                     fs.filePath("sdcard")}));
        // An override is taken whatever its folder is called, so "system" passes here though the
        // search above leaves it out. A path that does not exist is dropped.
        StorageRoots::setOverride({fs.filePath("system"), fs.filePath("missing")});
        QCOMPARE(StorageRoots::roots(), QStringList{fs.filePath("system")});
        // The override outlives the call that sets it, and this temporary folder is deleted when
        // the test ends.
        StorageRoots::setOverride({});
    }
};

QTEST_GUILESS_MAIN(TestImgScan)
#include "tst_imgscan.moc"
