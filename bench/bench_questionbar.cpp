// The answer bar and the photo viewer on a signed-in client (360 by 640, a stand-in question
// page): the time a key press takes through the window, with the frame that shows it, with
// the box at one, four and twenty lines, and, in the viewer, the time of a Ctrl + wheel zoom step
// and of painting one frame of a zoomed photo from a strip bitmap and from a full-size one. Prints
// medians and the 95th percentile over repeated runs (the first argument, 200 by default).
#include "BenchStats.h"
#include "QuestionHarness.h"
#include "SignedInClient.h"
#include "TestInput.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "images/ImgViewer.h"
#include "question/AnswerInput.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cstdio>

namespace {

void report(const char* what, const std::vector<double>& ms) {
    std::printf("%-44s median %7.3f ms   p95 %7.3f ms   (%zu runs)\n", what, percentile(ms, 0.5),
                percentile(ms, 0.95), ms.size());
}

QPointF centreOf(QGraphicsItem* item) {
    const QRectF r = item->boundingRect() | item->childrenBoundingRect();
    return item->mapToScene(r).boundingRect().center();
}

// One frame of the window, painted as the screen would get it.
double paintFrame(QGraphicsView* view, QImage& target) {
    QElapsedTimer t;
    t.start();
    QPainter painter(&target);
    view->render(&painter);
    painter.end();
    return t.nsecsElapsed() / 1e6;
}

// A key press, what it leaves queued (the caret follows), and the frame that shows it.
std::vector<double> keyPresses(QGraphicsView* view, QImage& frame, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QTest::keyClick(view, Qt::Key_A);
        QCoreApplication::sendPostedEvents();
        QPainter painter(&frame);
        view->render(&painter);
        painter.end();
        ms.push_back(t.nsecsElapsed() / 1e6);
        QTest::keyClick(view, Qt::Key_Backspace);
        QCoreApplication::sendPostedEvents();
    }
    return ms;
}

void wheel(QGraphicsView* view, int delta) {
    const QPointF at(180, 320);
    QWheelEvent e(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &e);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, atoi(argv[1])) : 200;
    Fonts::install();
    QuestionHarness::registerAsQuestionPage();

    SignedInClient client;
    if (!client.start()) {
        std::fprintf(stderr, "the client did not start\n");
        return 1;
    }
    Main* main = client.main();
    QGraphicsView* view = main->view();
    view->activateWindow();
    if (!QTest::qWaitForWindowActive(view))
        return 1;
    AppInfo::stage()->dispatchEvent(
        AppEvent(AppEvent::CHANGE_PAGE,
                 {{QStringLiteral("page"), Const::PAGE_QUESTION}, {QStringLiteral("id"), 1}}));
    QuestionHarness* page = QuestionHarness::last();
    if (!page)
        return 1;
    AnswerInput* bar = page->bar();
    viewTap(view, centreOf(bar->drawing()->part(QStringLiteral("txt_bg"))));
    QImage frame(view->viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    QTest::keyClicks(view, QStringLiteral("one line"));
    if (bar->text() != QLatin1String("one line")) {
        std::fprintf(stderr, "the keys do not reach the bar\n");
        return 1;
    }
    report("key press and its frame, one line", keyPresses(view, frame, runs));
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, QStringLiteral("another line"));
    }
    report("key press and its frame, four lines", keyPresses(view, frame, runs));
    for (int i = 0; i < 16; ++i) {
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClicks(view, QStringLiteral("and more"));
    }
    report("key press and its frame, twenty lines", keyPresses(view, frame, runs));

    const QImage photo = QImage(2400, 1800, QImage::Format_RGB32);
    const QPixmap strip = QPixmap::fromImage(photo.scaledToWidth(200));
    const QPixmap full = QPixmap::fromImage(photo);
    for (const auto& [name, bitmap] :
         {std::pair<const char*, QPixmap>{"strip bitmap", strip}, {"full-size bitmap", full}}) {
        page->setPhotos({bitmap});
        viewTap(view, page->mapRectToScene(page->stripRect()).center());
        ImgViewer* viewer = page->viewer();
        if (!viewer)
            return 1;
        QTest::qWait(600);
        std::vector<double> steps;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer t;
            t.start();
            wheel(view, i % 2 ? -120 : 120);
            steps.push_back(t.nsecsElapsed() / 1e6);
        }
        wheel(view, 600);
        std::printf("viewer, %s (%dx%d pixels), shown %.0fx%.0f\n", name, bitmap.width(),
                    bitmap.height(), viewer->photoRect(0).width(), viewer->photoRect(0).height());
        std::vector<double> frames;
        for (int i = 0; i < runs; ++i)
            frames.push_back(paintFrame(view, frame));
        report("  Ctrl + wheel zoom step", steps);
        report("  one frame of the zoomed photo", frames);
        QTest::keyClick(view, Qt::Key_Escape);
        QTest::qWait(50);
    }
    return 0;
}
