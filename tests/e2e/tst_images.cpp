/*
 * Puts three small JPEGs in a temporary picture folder and follows the two newest from the chooser
 * into an answer on a running site. The first test takes the ids the chooser hands back, posts
 * them through Api itself and downloads the stored pictures; the second does it all through the
 * question page. Both share the site and the folder, but build their own client after the client
 * state, site address, device id and storage roots have been set.
 */
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/ImgChooserCallback.h"
#include "core/Json.h"
#include "images/ImgChooser.h"
#include "images/ImgChooserItem.h"
#include "platform/DeviceId.h"
#include "platform/StorageRoots.h"
#include "question/AnswerInput.h"
#include "question/AnswerItem.h"
#include "question/QuestionPage.h"
#include "question/RemotePictures.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// Two photos from the device to an answer, against the real site: chosen and uploaded in the
// real client's chooser with a finger, sent with new_answer as upload1 and upload2 (as the
// answer bar sends them), and seen in the thread as the site shows it.
class TestImages : public QObject {
    Q_OBJECT

    SiteProcess _site;
    // Plays the device's storage; the directory is deleted with this object.
    QTemporaryDir _home;
    // Outlives the test that made it: the second test replaces it and cleanupTestCase drops the
    // last one.
    std::unique_ptr<Main> _main;

    // The size tells the pictures apart after the upload, and the age in seconds sets their order
    // in the chooser: an age of 10 is newer than 20.
    void writePicture(const QString& name, const QSize& size, const QColor& color, int age) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        QFile f(_home.filePath("Pictures/" + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QImageWriter(&f, "jpeg").write(image);
        // Data still buffered would be written on closing and set the modification time back to
        // now, so it goes out before the time is changed.
        f.flush();
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-age),
                              QFileDevice::FileModificationTime));
    }
    // Blocks for up to ten seconds while the event loop runs. A failed download gives bytes that
    // do not decode to the expected image, so the size comparison in the caller fails.
    QByteArray fetch(const QString& address) {
        QNetworkAccessManager net;
        QNetworkReply* reply = net.get(QNetworkRequest(QUrl(address)));
        QSignalSpy done(reply, &QNetworkReply::finished);
        // If the reply has already finished, the signal will not come again and the wait would run
        // to its timeout.
        if (!reply->isFinished())
            done.wait(10000);
        // Deletion is put off until control is back in an event loop, so the reply can still be
        // read on the next line.
        reply->deleteLater();
        return reply->readAll();
    }

private slots:
    void initTestCase() {
        Fonts::install();
        QVERIFY2(_site.start(), qPrintable(_site.error()));
        QDir().mkpath(_home.filePath("Pictures"));
        // Newest first, this makes wide.jpg cell 0, tall.jpg cell 1 and old.jpg cell 2. The third
        // is there to be left unticked.
        writePicture("wide.jpg", QSize(90, 60), Qt::red, 10);
        writePicture("tall.jpg", QSize(60, 90), Qt::blue, 20);
        writePicture("old.jpg", QSize(50, 50), Qt::green, 30);
    }
    void cleanupTestCase() {
        // The client goes first, while its site and its storage roots are still in place.
        _main.reset();
        StorageRoots::setOverride({});
        StorageRoots::setUserDirectory({});
        _site.stop();
    }

    void twoPhotosOnAnAnswer() {
        resetClientState();
        // These settings are global and are made before Main is built, so that the client starts
        // with them.
        AppInfo::SITE_URL = _site.baseUrl();
        DeviceId::setOverride(QStringLiteral("vopramo-demo-device"));
        StorageRoots::setOverride({_home.filePath("Pictures")});
        StorageRoots::setUserDirectory(_home.path());
        _main = std::make_unique<Main>(QSize(360, 640));
        QTRY_COMPARE_WITH_TIMEOUT(_main->pages()->currentName(), Const::PAGE_MAIN, 20000);

        QVariantMap chosen;
        // The chooser hands its result to this function, carried inside the event as a QVariant.
        // It writes to the local map by reference.
        const ImgChooserCallback func = [&chosen](const QVariantMap& r) { chosen = r; };
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::PRESS_BTN, {{"btn", Const::BTN_IMG_CHOOSER},
                                           {"key", QString()},
                                           {"func", QVariant::fromValue(func)}}));
        ImgChooser* chooser = _main->imgChooser();
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->isScanning(), 10000);
        QCOMPARE(chooser->cells().size(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(chooser->cells().at(2)->hasThumbnail(), 10000);
        // The two newest, with a finger.
        for (int i = 0; i < 2; ++i) {
            ImgChooserItem* cell = chooser->cells().at(i);
            viewTap(_main->view(), cell->mapToScene(QPointF(100, 100)));
            // A positive id shows that the upload was answered. Waiting here keeps the uploads one
            // after another.
            QTRY_VERIFY_WITH_TIMEOUT(cell->photoId() > 0, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->isBlocked(), 5000);
        QTest::qWait(600); // the OK button's colour comes back
        viewTap(_main->view(), chooser->okButton()->sceneBoundingRect().center());
        QVERIFY(!_main->imgChooserShown());
        const QVariantList ids = chosen.value("id").toList();
        QCOMPARE(ids.size(), 2);
        // The key starts with the path of the first ticked picture followed by a hash sign, which
        // also confirms that cell 0 was wide.jpg.
        QVERIFY(chosen.value("key").toString().startsWith(_home.filePath("Pictures/wide.jpg#")));

        // An open question that takes answers.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("images-read"));
        db.setDatabaseName(_site.dataDir() + QStringLiteral("/site.sqlite"));
        // The site is running on this same database file, and the test has no need to write to it.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QVERIFY(db.open());
        qint64 question = 0;
        {
            // The inner block ends the query's life before the connection is closed and removed.
            QSqlQuery q(db);
            // MIN over no rows still returns one row, holding NULL. That reads as 0 and is caught
            // by the check that the id is above zero.
            QVERIFY(q.exec("SELECT MIN(id) FROM questions WHERE is_open = 1 AND is_poll = 0"));
            QVERIFY(q.next());
            question = q.value(0).toLongLong();
        }
        db.close();
        // Drops the last handle to the connection, since removeDatabase expects the name to be no
        // longer in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("images-read"));
        QVERIFY(question > 0);

        QJsonObject posted;
        Api::send(
            Api::METHOD_NEW_ANSWER,
            {{"text", "Two photos from the device"},
             {"question_id", question},
             {"comment_id", 0},
             {"upload1", ids.at(0)},
             {"upload2", ids.at(1)}},
            [&posted](const QJsonObject& r) { posted = r; }, this);
        QTRY_VERIFY_WITH_TIMEOUT(!posted.isEmpty(), 20000);
        const QJsonObject answer = Json::toArray(posted.value("answers")).first().toObject();
        const qint64 answerId = Json::toInt(answer.value("id"));
        QVERIFY(answerId > 0);
        QCOMPARE(Json::toArray(answer.value("photo")).size(), 2);

        // The thread shows the answer with both photos, in the chooser's order.
        QJsonObject thread;
        // Asks for the thread afresh, so the photos are checked as stored and not just as echoed
        // in the reply to the post.
        Api::send(
            Api::METHOD_GET_ONE_QUESTION, {{"id", question}},
            [&thread](const QJsonObject& r) { thread = r; }, this);
        QTRY_VERIFY_WITH_TIMEOUT(!thread.isEmpty(), 20000);
        QJsonArray photos;
        // Answers nest inside answers, so the search calls itself. It needs a std::function for
        // that, because a lambda held in auto cannot name itself in its own initializer.
        std::function<void(const QJsonArray&)> find = [&](const QJsonArray& rows) {
            for (const QJsonValue& v : rows) {
                const QJsonObject row = v.toObject();
                if (Json::toInt(row.value("id")) == answerId)
                    photos = Json::toArray(row.value("photo"));
                find(Json::toArray(row.value("answers")));
            }
        };
        find(Json::toArray(thread.value("answers")));
        QCOMPARE(photos.size(), 2);
        // The different shapes prove the order: 90 by 60 must come back first, as upload1, and 60
        // by 90 second.
        const QList<QSize> sizes{QSize(90, 60), QSize(60, 90)};
        for (int i = 0; i < 2; ++i) {
            const QString address = photos.at(i).toString();
            const QImage shown = QImage::fromData(
                fetch(_site.baseUrl() + (address.startsWith('/') ? address.mid(1) : address)));
            QCOMPARE(shown.size(), sizes.at(i));
        }
    }

    // The same through the question page: the bar's photo button opens the chooser, two
    // pictures are ticked and confirmed with a finger, the answer typed and sent, and the new
    // row at the end of the thread shows both photos.
    void twoPhotosThroughTheAnswerBar() {
        // The first test's client is destroyed before the state it used is reset.
        _main.reset();
        resetClientState();
        AppInfo::SITE_URL = _site.baseUrl();
        DeviceId::setOverride(QStringLiteral("vopramo-demo-device"));
        StorageRoots::setOverride({_home.filePath("Pictures")});
        StorageRoots::setUserDirectory(_home.path());
        _main = std::make_unique<Main>(QSize(360, 640));
        // This test types its answer, so the window has to be active before the text field can
        // take keys.
        _main->view()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_main->view()));
        QTRY_COMPARE_WITH_TIMEOUT(_main->pages()->currentName(), Const::PAGE_MAIN, 20000);
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bar-read"));
        db.setDatabaseName(_site.dataDir() + QStringLiteral("/site.sqlite"));
        QVERIFY(db.open());
        qint64 question = 0;
        {
            QSqlQuery q(db);
            // Takes the newest open question that is not a poll and has fewer than 20 answers: 19
            // would pass, 20 would not.
            QVERIFY(q.exec("SELECT MAX(id) FROM questions WHERE is_open = 1 AND is_poll = 0 AND "
                           "(SELECT COUNT(*) FROM answers a WHERE a.question_id = questions.id) "
                           "< 20"));
            QVERIFY(q.next());
            question = q.value(0).toLongLong();
        }
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("bar-read"));
        AppInfo::stage()->dispatchEvent(
            AppEvent(AppEvent::CHANGE_PAGE, {{"page", Const::PAGE_QUESTION}, {"id", question}}));
        // Looks the page up afresh at each call and gives null while another page is current,
        // which the wait below relies on.
        auto page = [this] { return qobject_cast<QuestionPage*>(_main->pages()->currentPage()); };
        QTRY_VERIFY_WITH_TIMEOUT(page() && page()->isShown(), 20000);
        // Counted before sending, so that the new answer shows up as exactly one row more.
        const int rows = int(page()->rows().size());
        AnswerInput* bar = page()->answerInput();
        auto centre = [](ArtPart* part) { return part->mapToScene(part->contentRect().center()); };
        viewTap(_main->view(), centre(bar->drawing()->part("btn_img")));
        QTRY_VERIFY_WITH_TIMEOUT(_main->imgChooserShown(), 5000);
        ImgChooser* chooser = _main->imgChooser();
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->isScanning(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(chooser->cells().at(1)->hasThumbnail(), 10000);
        for (int i = 0; i < 2; ++i) {
            ImgChooserItem* cell = chooser->cells().at(i);
            viewTap(_main->view(), cell->mapToScene(QPointF(100, 100)));
            QTRY_VERIFY_WITH_TIMEOUT(cell->photoId() > 0, 10000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!chooser->isBlocked(), 5000);
        QTest::qWait(600);
        viewTap(_main->view(), chooser->okButton()->sceneBoundingRect().center());
        QTRY_VERIFY_WITH_TIMEOUT(!_main->imgChooserShown(), 5000);
        // The bar has taken over both ids from the chooser and holds them until the answer is
        // sent.
        QCOMPARE(bar->photoIds().size(), 2);

        // Tapping the field's background gives it the keyboard focus for the text that follows.
        viewTap(_main->view(), centre(bar->drawing()->part("txt_bg")));
        QTest::keyClicks(_main->view(), QStringLiteral("Two photos through the bar"));
        viewTap(_main->view(), centre(bar->drawing()->part("btn")));
        QTRY_COMPARE_WITH_TIMEOUT(int(page()->rows().size()), rows + 1, 20000);
        auto* mine = qobject_cast<AnswerItem*>(page()->rows().last());
        QVERIFY(mine);
        // The addresses are there as soon as the row is, while the pictures behind them are still
        // downloading, hence the separate wait for their arrival.
        QCOMPARE(mine->photos()->addresses().size(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(mine->photos()->arrived().size(), 2, 10000);
    }
};

// Supplies main() with an application object, which the client's window needs. The moc output is
// included because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestImages)
#include "tst_images.moc"
