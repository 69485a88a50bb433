#include "FakeService.h"
#include "SignedInClient.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Clock.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/ImgChooserCallback.h"
#include "images/ImgChooser.h"
#include "images/ImgChooserItem.h"
#include "platform/StorageRoots.h"
#include "shell/Header.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "shell/Toast.h"
#include "ui/Fonts.h"
#include "ui/SimpleText.h"
#include "ui/TintEffect.h"

#include <QBuffer>
#include <QDir>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

namespace {

QByteArray jpeg(int i) {
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 47) % 360, 200, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "jpeg").write(image);
    return bytes;
}

} // namespace

// The image chooser of the real client, opened the way the answer bar and the question form
// open it, used with a finger through the window: pages and turns, ticking and uploading to
// the scripted site, the three-picture limit, OK and the selection key, keys that close it,
// and pictures or replies that are not what they claim.
class TestImgChooser : public QObject {
    Q_OBJECT

    SignedInClient _client;
    std::unique_ptr<QTemporaryDir> _home;
    QString _pictures;
    // What the site answers an upload with; a held upload waits for the test.
    FakeService::Reaction _uploadReply;
    int _nextId = 100;
    int _calls = 0;
    QVariantMap _result;

    Main* main() const { return _client.main(); }
    ImgChooser* chooser() const { return main()->imgChooser(); }
    QGraphicsView* view() const { return main()->view(); }
    QList<FakeService::Request> uploads() const {
        QList<FakeService::Request> out;
        for (const FakeService::Request& r : _client.service()->requests())
            if (r.path == QLatin1String("/mobile/upload.php"))
                out << r;
        return out;
    }

    // n pictures p00.jpg, p01.jpg, ... in DCIM, each older than the one before.
    void makePictures(int n) {
        QDir().mkpath(_pictures + "/DCIM");
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < n; ++i) {
            QFile f(QString("%1/DCIM/p%2.jpg").arg(_pictures).arg(i, 2, 10, QChar('0')));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(jpeg(i));
            f.flush();
            QVERIFY(f.setFileTime(now.addSecs(-10 * i), QFileDevice::FileModificationTime));
        }
    }
    QString picture(int i) const {
        return QString("%1/DCIM/p%2.jpg").arg(_pictures).arg(i, 2, 10, QChar('0'));
    }
    // As a caller does it: BTN_IMG_CHOOSER with its key and callback; then the scan.
    void open(const QString& key = {}) {
        const ImgChooserCallback func = [this](const QVariantMap& r) {
            ++_calls;
            _result = r;
        };
        AppInfo::stage()->dispatchEvent(AppEvent(
            AppEvent::PRESS_BTN,
            {{"btn", Const::BTN_IMG_CHOOSER}, {"key", key}, {"func", QVariant::fromValue(func)}}));
        QVERIFY(main()->imgChooserShown());
        QVERIFY(chooser()->isScanning());
        QSignalSpy scanned(chooser(), &ImgChooser::scanned);
        Clock::advance(ImgChooser::SCAN_DELAY);
        QTRY_COMPARE_WITH_TIMEOUT(scanned.size(), 1, 10000);
        waitThumbnails();
    }
    void waitThumbnails() {
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(chooser()->cells().begin(), chooser()->cells().end(),
                                             [](ImgChooserItem* c) { return c->hasThumbnail(); }),
                                 10000);
        Clock::advance(1000); // the buttons' fades
    }
    void tapCell(int onPage) {
        ImgChooserItem* cell = chooser()->cells().at(onPage);
        viewTap(view(), cell->mapToScene(QPointF(100, 100)));
    }
    void tapPart(QGraphicsItem* part) {
        viewTap(view(), part->sceneBoundingRect().center());
        Clock::advance(1000);
    }
    // Ticks the cell and lets its upload reach the site and its reply come back.
    void tickAndUpload(int onPage) {
        const int before = int(uploads().size());
        QSignalSpy ended(chooser()->cells().at(onPage), &ImgChooserItem::uploadEnded);
        tapCell(onPage);
        QTRY_COMPARE_WITH_TIMEOUT(uploads().size(), before + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 10000);
        Clock::advance(1000);
    }
    static double tint(QGraphicsItem* item) {
        auto* fx = qobject_cast<TintEffect*>(item->graphicsEffect());
        return fx ? fx->strength() : 0;
    }

private slots:
    void initTestCase() {
        Clock::useVirtualTime();
        Fonts::install();
    }
    void init() {
        _home = std::make_unique<QTemporaryDir>();
        _pictures = _home->filePath("storage");
        QDir().mkpath(_pictures);
        StorageRoots::setOverride({_pictures});
        StorageRoots::setUserDirectory(_home->path());
        _uploadReply = FakeService::Reaction();
        _nextId = 100;
        _calls = 0;
        _result.clear();
        _client.setScript([this](const FakeService::Request& r) {
            if (r.path == QLatin1String("/mobile/upload.php")) {
                if (_uploadReply.action != FakeService::Action::Respond ||
                    !_uploadReply.body.isEmpty())
                    return _uploadReply;
                return FakeService::Reaction(FakeService::Action::Respond,
                                             "id=" + QByteArray::number(_nextId++), "text/plain");
            }
            return FakeService::json(FakeService::echo(r));
        });
        QVERIFY(_client.start(QSize(360, 640)));
    }
    void cleanup() {
        _client.stop();
        StorageRoots::setOverride({});
        StorageRoots::setUserDirectory({});
        _home.reset();
    }

    // The shell puts the one chooser over everything, the header included, and OK takes it off.
    void openedOverEverything() {
        makePictures(2);
        ImgChooser* made = chooser();
        QVERIFY(made);
        QVERIFY(!main()->imgChooserShown());
        open();
        QVERIFY(chooser()->zValue() > main()->header()->zValue());
        QCOMPARE(chooser()->scenePos(), QPointF(0, 0));
        QCOMPARE(chooser()->cells().size(), 2);
        // Newest first, the files as they are.
        QCOMPARE(chooser()->cells().at(0)->file(), picture(0));
        QCOMPARE(chooser()->cells().at(1)->file(), picture(1));
        tapPart(chooser()->okButton());
        QVERIFY(!main()->imgChooserShown());
        QCOMPARE(_calls, 1);
        QCOMPARE(_result.value("key").toString(), QString());
        QVERIFY(_result.value("id").toList().isEmpty());
        // The same object opens again.
        open();
        QCOMPARE(chooser(), made);
    }

    void pagesAndTurns_data() {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("pages");
        QTest::newRow("12 pictures") << 12 << 1;
        QTest::newRow("13 pictures") << 13 << 2;
    }
    void pagesAndTurns() {
        QFETCH(int, pictures);
        QFETCH(int, pages);
        makePictures(pictures);
        open();
        QCOMPARE(chooser()->page(), 1);
        QCOMPARE(chooser()->cells().size(), 12);
        // Three columns of 120 screen points, four rows.
        QCOMPARE(chooser()->cells().at(4)->mapToScene(QPointF(0, 0)), QPointF(120, 120));
        QCOMPARE(tint(chooser()->prevButton()), 1.0);
        QCOMPARE(tint(chooser()->nextButton()), pages == 1 ? 1.0 : 0.0);
        tapPart(chooser()->nextButton());
        QCOMPARE(chooser()->page(), pages);
        if (pages == 2) {
            QCOMPARE(chooser()->cells().size(), 1);
            QCOMPARE(chooser()->cells().at(0)->id(), 12);
            waitThumbnails();
            QCOMPARE(tint(chooser()->nextButton()), 1.0);
            QCOMPARE(tint(chooser()->prevButton()), 0.0);
            // Past the last page: nothing changes.
            tapPart(chooser()->nextButton());
            QCOMPARE(chooser()->page(), 2);
        }
        // A turn shows page 1 of the landscape grid: five columns, two rows of 128.
        main()->view()->resize(640, 360);
        QTRY_COMPARE(DeviceInfo::aspectRatio, Const::LANDSCAPE);
        QCOMPARE(chooser()->page(), 1);
        QCOMPARE(chooser()->cells().size(), 10);
        QCOMPARE(chooser()->cells().at(6)->mapToScene(QPointF(0, 0)), QPointF(128, 128));
        waitThumbnails();
        tapPart(chooser()->nextButton());
        QCOMPARE(chooser()->page(), 2);
        QCOMPARE(chooser()->cells().size(), pictures - 10);
        // Laying out again without a turn (other screens ask for it) keeps the page.
        AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::ROTATE));
        QCOMPARE(chooser()->page(), 2);
    }

    // Ticking uploads the file's bytes to the site, with the device and member in the
    // address; the reply's id is the photo id, and OK hands over the key and the ids.
    void tickUploadsAndOk() {
        makePictures(3);
        open();
        QFile file(picture(1));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        _uploadReply = FakeService::Reaction(FakeService::Action::Respond, "id=57", "text/plain");
        tickAndUpload(1);
        const FakeService::Request up = uploads().at(0);
        QVERIFY(up.head.startsWith("POST /mobile/upload.php?"));
        QCOMPARE(up.value("imei"), DeviceInfo::imei);
        QCOMPARE(up.value("my_id"), QString::number(SignedInClient::memberId()));
        QVERIFY(up.head.contains("\r\nContent-type: application/octet-stream\r\n"));
        QVERIFY(up.body == bytes);
        ImgChooserItem* cell = chooser()->cells().at(1);
        QCOMPARE(cell->photoId(), 57);
        QVERIFY(cell->isChosen());
        QVERIFY(!cell->isLoading());
        QVERIFY(!chooser()->isBlocked());
        tapPart(chooser()->okButton());
        QCOMPARE(_calls, 1);
        QCOMPARE(_result.value("key").toString(), picture(1) + "#57");
        QCOMPARE(_result.value("id").toList(), QVariantList{57});
        QVERIFY(!main()->imgChooserShown());
    }

    // Three may be chosen; the fourth upload blocks the chooser with word 443 until one is
    // unticked; and the key of OK brings the choice back without a new upload.
    void limitAndKeyRoundTrip() {
        makePictures(5);
        open();
        for (int i = 0; i < 3; ++i) {
            tickAndUpload(i);
            QVERIFY(!chooser()->isBlocked());
        }
        tickAndUpload(3);
        QVERIFY(chooser()->isBlocked());
        QCOMPARE(main()->toast()->text(), AppInfo::word(ImgChooser::WORD_TOO_MANY));
        QVERIFY(main()->toast()->isShowing());
        QCOMPARE(tint(chooser()->okButton()), 1.0);
        QCOMPARE(chooser()->nextButton()->opacity(), 0.0);
        // OK does nothing while blocked.
        tapPart(chooser()->okButton());
        QCOMPARE(_calls, 0);
        QVERIFY(main()->imgChooserShown());
        tapCell(0);
        Clock::advance(1000);
        QVERIFY(!chooser()->isBlocked());
        QCOMPARE(chooser()->cells().at(0)->photoId(), 0);
        QCOMPARE(tint(chooser()->okButton()), 0.0);
        QCOMPARE(chooser()->nextButton()->opacity(), 1.0);
        tapPart(chooser()->okButton());
        QCOMPARE(_calls, 1);
        const QString key = _result.value("key").toString();
        const QVariantList ids = _result.value("id").toList();
        QCOMPARE(ids, (QVariantList{101, 102, 103}));
        QCOMPARE(
            key,
            QStringList({picture(1) + "#101", picture(2) + "#102", picture(3) + "#103"}).join('*'));

        // Again with that key, after one of the pictures has gone.
        QVERIFY(QFile::remove(picture(2)));
        const int sent = int(uploads().size());
        open(key);
        QCOMPARE(chooser()->cells().size(), 4);
        QVERIFY(!chooser()->cells().at(0)->isChosen());
        QCOMPARE(chooser()->cells().at(1)->photoId(), 101);
        QCOMPARE(chooser()->cells().at(2)->photoId(), 103); // p03, now the third
        QVERIFY(chooser()->cells().at(1)->uploadRequest() == nullptr);
        tapPart(chooser()->okButton());
        QCOMPARE(uploads().size(), sent);
        QCOMPARE(_result.value("id").toList(), (QVariantList{101, 103}));
        QCOMPARE(_result.value("key").toString(), picture(1) + "#101*" + picture(3) + "#103");
    }

    // While an upload runs: OK answers word 445, pages do not change, and any key closes
    // the chooser without calling back; the caller's choice stays as it was.
    void keysCloseItDuringAnUpload_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("back (Escape)") << int(Qt::Key_Escape);
        QTest::newRow("a letter") << int(Qt::Key_A);
        QTest::newRow("Back") << int(Qt::Key_Back);
    }
    void keysCloseItDuringAnUpload() {
        QFETCH(int, key);
        makePictures(14);
        open();
        _uploadReply = FakeService::hold();
        tapCell(2);
        QTRY_COMPARE_WITH_TIMEOUT(_client.service()->heldCount(), 1, 10000);
        Clock::advance(1000);
        QVERIFY(chooser()->cells().at(2)->isLoading());
        QVERIFY(chooser()->isBlocked());
        tapPart(chooser()->okButton());
        QCOMPARE(main()->toast()->text(), AppInfo::word(ImgChooser::WORD_UPLOADING));
        QVERIFY(main()->imgChooserShown());
        tapPart(chooser()->nextButton());
        QCOMPARE(chooser()->page(), 1);
        QTest::keyClick(view(), Qt::Key(key));
        QVERIFY(!main()->imgChooserShown());
        QCOMPARE(_calls, 0);
        // The page under it is where it was.
        QCOMPARE(main()->pages()->currentName(), Const::PAGE_MAIN);
    }

    // Pictures that are no pictures show as grey cells that take no tick; the rest of the
    // page still loads and works.
    void badPicturesKeepItUsable() {
        makePictures(2);
        auto write = [&](const QString& name, const QByteArray& bytes) {
            QFile f(_pictures + '/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        write("text.jpg", "hello");
        write("svg.png", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
        write("empty.gif", {});
        const QByteArray whole = jpeg(0);
        write("cut.jpg", whole.left(whole.size() / 4));
        open();
        QCOMPARE(chooser()->cells().size(), 6);
        int broken = 0;
        for (ImgChooserItem* cell : chooser()->cells())
            broken += cell->isBroken() ? 1 : 0;
        QVERIFY(broken >= 3);
        for (int i = 0; i < chooser()->cells().size(); ++i) {
            if (!chooser()->cells().at(i)->isBroken())
                continue;
            tapCell(i);
            QVERIFY(!chooser()->cells().at(i)->isChosen());
            break;
        }
        QVERIFY(uploads().isEmpty());
        const int good = int(chooser()->cells().indexOf(
            *std::find_if(chooser()->cells().begin(), chooser()->cells().end(),
                          [this](ImgChooserItem* c) { return c->file() == picture(0); })));
        tickAndUpload(good);
        QCOMPARE(chooser()->cells().at(good)->photoId(), 100);
    }

    // A file that is swapped, after the scan, for a FIFO, a link or something too large is
    // never read: the tick is taken back at once and nothing goes to the site.
    void neverReadsWhatIsNoRegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("larger than the upload cap") << "huge";
        QTest::newRow("gone") << "gone";
    }
    void neverReadsWhatIsNoRegularFile() {
        QFETCH(QString, kind);
        makePictures(2);
        QFile secret(_home->filePath("secret.jpg"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write(jpeg(9));
        secret.close();
        open();
        const QByteArray path = QFile::encodeName(picture(0));
        QVERIFY(QFile::remove(picture(0)));
        if (kind == "fifo")
            QVERIFY(::mkfifo(path.constData(), 0644) == 0);
        else if (kind == "link")
            QVERIFY(QFile::link(secret.fileName(), picture(0)));
        else if (kind == "huge") {
            QFile f(picture(0));
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(ImgChooserItem::MAX_UPLOAD_BYTES + 1));
        }
        ImgChooserItem* cell = chooser()->cells().at(0);
        QSignalSpy refused(cell, &ImgChooserItem::uploadRefused);
        tapCell(0);
        // Refused inside the tap itself, before any request could exist.
        QCOMPARE(refused.size(), 1);
        QVERIFY(!cell->isChosen());
        QVERIFY(!cell->isLoading());
        QVERIFY(cell->uploadRequest() == nullptr);
        QVERIFY(!chooser()->isBlocked());
        QVERIFY(uploads().isEmpty());
        // The chooser goes on: the next picture uploads.
        tickAndUpload(1);
        QCOMPARE(uploads().size(), 1);
    }

    // Replies the site should not give: the chooser never breaks and the member can go on.
    void oddReplies_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("stillUploading");
        QTest::addColumn<qint64>("photoId");
        QTest::newRow("a web page") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n"
                                                  "<html><b>hi</b></ht>")
                                    << true << qint64(0);
        QTest::newRow("binary")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\n\x01\x02\x03\x04", 42)
            << true << qint64(0);
        QTest::newRow("cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\nid=5") << true << qint64(0);
        QTest::newRow("far too long")
            << "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\nid=5&" + QByteArray(99995, 'a')
            << true << qint64(0);
        QTest::newRow("refused by the site")
            << QByteArray(
                   "HTTP/1.1 415 Unsupported\r\nContent-Length: 19\r\n\r\nerror=not+a+picture")
            << false << qint64(0);
        QTest::newRow("no number")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nid=abc") << false
            << qint64(0);
        QTest::newRow("id among others")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 14\r\n\r\nx=1&id=57&y=%2") << false
            << qint64(57);
    }
    void oddReplies() {
        QFETCH(QByteArray, raw);
        QFETCH(bool, stillUploading);
        QFETCH(qint64, photoId);
        makePictures(2);
        open();
        _uploadReply = FakeService::raw(raw);
        ImgChooserItem* cell = chooser()->cells().at(0);
        tapCell(0);
        QTRY_COMPARE_WITH_TIMEOUT(uploads().size(), 1, 10000);
        if (stillUploading) {
            QTRY_VERIFY_WITH_TIMEOUT(cell->uploadRequest() == nullptr, 10000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!cell->isLoading(), 10000);
        }
        Clock::advance(1000);
        QCOMPARE(cell->isLoading(), stillUploading);
        QCOMPARE(chooser()->isBlocked(), stillUploading);
        QCOMPARE(cell->photoId(), photoId);
        QVERIFY(cell->isChosen());
        // Unticking always frees the chooser.
        tapCell(0);
        Clock::advance(1000);
        QVERIFY(!cell->isLoading());
        QVERIFY(!chooser()->isBlocked());
        tapPart(chooser()->okButton());
        QCOMPARE(_calls, 1);
        QVERIFY(_result.value("id").toList().isEmpty());
    }

    // A device without a picture: word 447, a blocked chooser, and the back key to leave.
    void noPictures() {
        open();
        QVERIFY(chooser()->emptyText());
        QCOMPARE(chooser()->emptyText()->text(), AppInfo::word(ImgChooser::WORD_NO_PICTURES));
        QVERIFY(chooser()->isBlocked());
        tapPart(chooser()->okButton());
        QCOMPARE(_calls, 0);
        QTest::keyClick(view(), Qt::Key_Escape);
        QVERIFY(!main()->imgChooserShown());
        // The next opening finds the new picture and drops the text.
        makePictures(1);
        open();
        QVERIFY(!chooser()->emptyText());
        QVERIFY(!chooser()->isBlocked());
        QCOMPARE(chooser()->cells().size(), 1);
    }
};

QTEST_MAIN(TestImgChooser)
#include "tst_imgchooser.moc"
