// Writes pictures of the question thread for a person to look at, into the folder given as
// the first argument: the client signed in as the demo member against a fresh demo site,
// off-screen unless QT_QPA_PLATFORM says otherwise.
//
//   thread_portrait.png    a question with photos, answers and comments
//   thread_landscape.png   the same after a turn
//   thread_comment.png     the same thread in comment mode on its first answer
//   thread_long.png        the demo's long thread, flung halfway down
//   poll_before.png        a poll the member has not voted in
//   poll_after.png         the same poll after the member's vote
//   thread_viewer.png      a photo of the thread in the viewer, zoomed in
//   thread_viewer_landscape.png, poll_after_landscape.png   the same after a turn

#include "EventLoop.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "images/ImgViewer.h"
#include "platform/DeviceId.h"
#include "question/AnswerItem.h"
#include "question/AnswerItemOpros.h"
#include "question/QuestionHeader.h"
#include "question/QuestionPage.h"
#include "question/RemotePictures.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "ui/Fonts.h"
#include "ui/ScrollController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QWheelEvent>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Set once in main from the first argument, before the first call of save(), which builds each
// path from it.
QString folder;

// Grabs the view as it is drawn at this moment, so the caller has to wait first for page changes,
// loading pictures and animations. The path goes to stdout on success and to stderr on failure.
bool save(Main* main, const QString& name) {
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!main->view()->grab().save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// Null while the current page is of another class. A page change can put a new object in place, so
// callers take the pointer anew after each open().
QuestionPage* page(Main* main) {
    return qobject_cast<QuestionPage*>(main->pages()->currentPage());
}

bool open(Main* main, qint64 id) {
    AppInfo::stage()->dispatchEvent(
        AppEvent(AppEvent::CHANGE_PAGE,
                 {{QStringLiteral("page"), Const::PAGE_QUESTION}, {QStringLiteral("id"), id}}));
    // The null test comes first because the cast in page() fails as long as some other page is
    // current.
    if (!waitFor([main] { return page(main) && page(main)->isShown(); }))
        return false;
    QTest::qWait(2500); // avatars and photos
    return true;
}

// First column of the first row as a number. A failed query, an empty result and a NULL value all
// give 0, which callers read as "no such question". Needs the "site-read" connection that main
// opens.
qint64 scalar(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("site-read")));
    if (!q.exec(sql) || !q.next())
        return 0;
    return q.value(0).toLongLong();
}

// Waits until the view really has the new size. What the new layout animates or loads is not
// covered, so callers pause before they save.
bool turn(Main* main, const QSize& size) {
    main->view()->resize(size);
    return waitFor([main, size] { return main->view()->size() == size; });
}

} // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is built, since Qt picks its platform plugin there.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: threadshots FOLDER\n");
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    if (qEnvironmentVariableIsEmpty("VOPRAMO_SITE_BIN"))
        qputenv("VOPRAMO_SITE_BIN", VOPRAMO_SITE_BIN_PATH);
    Fonts::install();
    SiteProcess site;
    if (!site.start()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
        return 1;
    }
    // A named connection beside the client's own work, used only for the SELECTs that choose
    // questions. The name must match the one in scalar(), and the site has to be started before
    // its data folder is asked for.
    QSqlDatabase db =
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("site-read"));
    db.setDatabaseName(site.dataDir() + QStringLiteral("/site.sqlite"));
    if (!db.open())
        return 1;

    resetClientState();
    AppInfo::SITE_URL = site.baseUrl();
    DeviceId::setOverride(QStringLiteral("vopramo-demo-device"));
    // Declared after site, so it is destroyed first, while the site object still exists. The spy
    // is attached before the event loop runs again, so a start-up reply handled there is counted.
    auto main = std::make_unique<Main>(QSize(360, 640));
    QSignalSpy handled(main.get(), &Main::firstHandled);
    if (!handled.wait(20000))
        return 1;
    QTest::qWait(500);

    // A question with photos and comments, not the long thread.
    const qint64 withPhotos = scalar(QStringLiteral(
        "SELECT q.id FROM questions q WHERE q.is_poll = 0 AND EXISTS (SELECT 1 FROM photos p "
        "WHERE p.question_id = q.id) AND (SELECT COUNT(*) FROM answers a WHERE a.question_id = "
        "q.id) BETWEEN 3 AND 40 ORDER BY (SELECT COUNT(*) FROM answers a WHERE a.question_id = "
        "q.id AND a.parent_id IS NOT NULL) DESC LIMIT 1"));
    // The count of 3 to 40 includes comments, as both are rows of answers: 5 answers with 4
    // comments count as 9. Among the matches, the question with the most rows that have a parent
    // wins.
    if (!open(main.get(), withPhotos) || !save(main.get(), QStringLiteral("thread_portrait")))
        return 1;
    if (!turn(main.get(), QSize(640, 360)))
        return 1;
    QTest::qWait(500);
    // Back to portrait before the taps below, which look only for portrait tap areas.
    if (!save(main.get(), QStringLiteral("thread_landscape")) || !turn(main.get(), QSize(360, 640)))
        return 1;
    QTest::qWait(500);
    QuestionPage* p = page(main.get());
    if (!p->rows().isEmpty()) {
        AnswerItem* first = qobject_cast<AnswerItem*>(p->rows().first());
        if (first && first->isOpen()) {
            for (const TapArea& a : first->tapAreas()) {
                if (a.name == QLatin1String("comment") && a.orient == Const::PORTRAIT) {
                    // Tap areas are kept unscaled in the item's own coordinates. With a scale
                    // factor of 1.5 a centre of (20, 10) becomes (30, 15), and mapToScene then
                    // adds the row's place in the thread.
                    const QPointF at = first->mapToScene(a.rect.center() * DeviceInfo::scaleFactor);
                    viewTap(main->view(), at);
                    break;
                }
            }
            QTest::qWait(300);
            save(main.get(), QStringLiteral("thread_comment"));
        }
    }
    // The viewer over the question's first photo.
    if (!open(main.get(), withPhotos))
        return 1;
    // The question was opened again, so the earlier pointer may belong to a page that is gone.
    p = page(main.get());
    for (const TapArea& a : p->header()->tapAreas()) {
        if (a.name == QLatin1String("img") && a.orient == Const::PORTRAIT) {
            viewTap(main->view(),
                    p->header()->mapToScene(a.rect.center() * DeviceInfo::scaleFactor));
            break;
        }
    }
    // Without a viewer within 3 seconds its pictures are left out and the run goes on to the poll.
    if (waitFor([p] { return p->viewer() != nullptr; }, 3000)) {
        QTest::qWait(800);
        const QPoint c(main->view()->width() / 2, main->view()->height() / 2);
        // Four wheel notches of 120 with Ctrl held, at the middle of the view. sendEvent delivers
        // each one before it returns, so the event can live on the stack.
        for (int i = 0; i < 4; ++i) {
            QWheelEvent wheel(c, main->view()->mapToGlobal(c), QPoint(), QPoint(0, 120),
                              Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(main->view()->viewport(), &wheel);
        }
        QTest::qWait(900);
        save(main.get(), QStringLiteral("thread_viewer"));
        if (turn(main.get(), QSize(640, 360))) {
            QTest::qWait(900);
            save(main.get(), QStringLiteral("thread_viewer_landscape"));
            turn(main.get(), QSize(360, 640));
            QTest::qWait(600);
        }
        QTest::keyClick(main->view(), Qt::Key_Escape);
        QTest::qWait(300);
    }

    // A poll the demo member has not voted in, then after the vote.
    const qint64 poll = scalar(
        QStringLiteral("SELECT q.id FROM questions q WHERE q.is_poll = 1 AND q.is_open = 1 AND "
                       "NOT EXISTS (SELECT 1 FROM answers a WHERE a.question_id = q.id AND "
                       "a.member_id = %1) LIMIT 1")
            .arg(AppInfo::myId()));
    // No open poll without an answer by this member gives 0, and the poll pictures are skipped.
    // The query uses AppInfo::myId(), so it belongs after the wait for start-up.
    if (poll > 0 && open(main.get(), poll)) {
        save(main.get(), QStringLiteral("poll_before"));
        p = page(main.get());
        if (!p->rows().isEmpty()) {
            ThreadBlock* option = p->rows().first();
            // A point near the left edge at half the row's height: a row 60 high is tapped at (40,
            // 30) in its own coordinates.
            viewTap(main->view(), option->mapToScene(QPointF(40, option->height() / 2)));
            // The unique_ptr cannot be copied into the lambda, so a plain pointer is captured.
            Main* m = main.get();
            // The vote is taken as shown once another question page has replaced p. The old
            // pointer is only compared here, not followed, and p is not used again until it is set
            // anew below.
            waitFor([m, p] { return page(m) && page(m) != p && page(m)->isShown(); });
            QTest::qWait(800);
            save(main.get(), QStringLiteral("poll_after"));
            if (turn(main.get(), QSize(640, 360))) {
                QTest::qWait(600);
                save(main.get(), QStringLiteral("poll_after_landscape"));
                turn(main.get(), QSize(360, 640));
                QTest::qWait(600);
            }
        }
    }

    // A missing row gives 0, and the long thread is then skipped.
    const qint64 longThread =
        scalar(QStringLiteral("SELECT value FROM site_meta WHERE key = 'demo.thread'"));
    if (longThread > 0 && open(main.get(), longThread)) {
        p = page(main.get());
        // Half the content's height becomes the top offset: content 8000 high is scrolled to 4000.
        p->scrollController()->scrollTo(QPointF(0, p->content()->boundingRect().height() / 2));
        QTest::qWait(800);
        save(main.get(), QStringLiteral("thread_long"));
    }
    return 0;
}
