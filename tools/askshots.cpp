// Writes pictures of the asking and tag screens for a person to look at, into the folder given
// as the first argument (created if missing): the client signed in as the demo member against a
// fresh demo site, off-screen unless QT_QPA_PLATFORM says otherwise.
//
//   ask-form.png              the new question form, a title and a text with a smile typed
//   ask-poll.png              its poll panel with three options, the first's arrows greyed
//   ask-landscape.png         the form after a turn
//   ask-rating.png            the form of a member whose rating is too low to ask
//   tags-portrait.png         all tags (letter mode), a letter and a beginning chosen
//   tags-landscape.png        the same after a turn
//   tags-question.png         a question's tags with the button that follows the question
#include "EventLoop.h"
#include "SiteProcess.h"
#include "TestEnv.h"
#include "TestInput.h"
#include "ask/NewQ.h"
#include "ask/OprosItem.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "feed/MainPage.h"
#include "platform/DeviceId.h"
#include "shell/Main.h"
#include "shell/MainView.h"
#include "shell/PageManager.h"
#include "tags/LetterStrip.h"
#include "tags/Tag.h"
#include "tags/TagRow.h"
#include "ui/ArtPart.h"
#include "ui/Fonts.h"
#include "ui/LineInput.h"
#include "ui/TextBox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Takes in the children's bounds too, so that an item whose own rectangle is empty still gives a
// point on what it shows.
QPointF centreOf(QGraphicsItem* item) {
    return item->mapToScene(item->boundingRect() | item->childrenBoundingRect())
        .boundingRect()
        .center();
}

// Grabs the view widget itself, so it works off-screen as well. The path of each written file goes
// to standard output, errors to standard error.
bool save(Main* main, const QString& folder, const QString& name) {
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!main->view()->grab().save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

// Asks for the page by an event on the stage. A "page" entry already in params is overwritten.
// Callers look at the current page right after this returns, so they count on the switch having
// been made by then.
void open(const QString& page, QVariantMap params = {}) {
    params.insert(QStringLiteral("page"), page);
    AppInfo::stage()->dispatchEvent(AppEvent(AppEvent::CHANGE_PAGE, params));
}

// Null when the page on screen is of another type, which callers take as the screen not having
// come up.
template <class T> T* current(Main* main) {
    return qobject_cast<T*>(main->pages()->currentPage());
}

// The reset comes first and the address and device id are set before Main is built, so the client
// starts with both. Returning only means that the start-up reply was handled; the feed may still
// be loading. Null after 20 seconds without it.
std::unique_ptr<Main> openClient(const QString& siteUrl) {
    resetClientState();
    AppInfo::SITE_URL = siteUrl;
    DeviceId::setOverride(QStringLiteral("vopramo-demo-device"));
    auto main = std::make_unique<Main>(QSize(360, 640));
    QSignalSpy handled(main.get(), &Main::firstHandled);
    if (!handled.wait(20000))
        return nullptr;
    return main;
}

void tap(Main* main, QGraphicsItem* item) {
    viewTap(main->view(), centreOf(item));
    // Runs the event loop for a moment, so that what the tap set off can happen before the next
    // step.
    QTest::qWait(50);
}

// Takes three pictures of one form, each building on the state the steps before it left: typed
// texts, then the poll, then the turned window.
bool askShots(Main* main, const QString& folder) {
    open(Const::PAGE_NEW_QUESTION);
    auto* form = current<NewQ>(main);
    if (!form)
        return false;
    QTest::qWait(100);
    // Keys are sent to the view and reach the scene's focused item, which needs an active window;
    // each field is tapped before typing to give it that focus.
    main->view()->activateWindow();
    if (!QTest::qWaitForWindowActive(main->view()))
        return false;
    tap(main, form->titleInput());
    QTest::keyClicks(main->view(), QStringLiteral("Which tea goes best with a cold evening?"));
    tap(main, form->drawing()->part(QStringLiteral("txt_bg2")));
    QTest::keyClicks(main->view(),
                     QStringLiteral("I like black tea, but my friends say green tea is better in "
                                    "winter. What do you drink?"));
    if (!save(main, folder, QStringLiteral("ask-form")))
        return false;
    tap(main, form->drawing()->part(QStringLiteral("btn_opros")));
    tap(main, form->drawing()->part(QStringLiteral("opros/btn_var")));
    const QStringList texts = {QStringLiteral("Black tea"), QStringLiteral("Green tea"),
                               QStringLiteral("Herbal tea with honey")};
    // Stops at the shorter of the two lists: with only two options on the form the third text goes
    // unused.
    for (int i = 0; i < form->opros().size() && i < texts.size(); ++i)
        form->opros().at(i)->setText(texts.at(i));
    QTest::qWait(50);
    if (!save(main, folder, QStringLiteral("ask-poll")))
        return false;
    tap(main, form->drawing()->part(QStringLiteral("opros/btn")));
    main->view()->resize(640, 360);
    if (!waitFor([main] { return main->view()->width() == 640; }))
        return false;
    QTest::qWait(100);
    // The result is kept rather than returned at once, so the window goes back to portrait for the
    // later pictures even when the file could not be written.
    const bool ok = save(main, folder, QStringLiteral("ask-landscape"));
    main->view()->resize(360, 640);
    waitFor([main] { return main->view()->width() == 360; });
    return ok;
}

// Lowers the rating only in the client's own copy of the user, and does so before the form is
// opened so that the form comes up with it.
bool ratingShot(Main* main, const QString& folder) {
    QJsonObject user = AppInfo::user();
    const QJsonObject kept = user;
    user.insert(QStringLiteral("rating"), -25);
    AppInfo::setUser(user);
    open(Const::PAGE_NEW_QUESTION);
    QTest::qWait(100);
    const bool ok = save(main, folder, QStringLiteral("ask-rating"));
    // Put back whether or not the picture was saved, so the tag pictures are taken with the
    // member's real rating.
    AppInfo::setUser(kept);
    return ok;
}

bool tagShots(Main* main, const QString& folder) {
    open(Const::PAGE_TAG);
    auto* tags = current<Tag>(main);
    if (!tags || !waitFor([tags] { return tags->isLoaded(); }))
        return false;
    QTest::qWait(600); // the first-layout slide of strip 1
    // indexOf() gives -1 when the strip has no such letter, which must be caught before a button
    // is asked for by that index.
    const int letter = int(tags->strip1()->keys().indexOf(QStringLiteral("A")));
    if (letter < 0)
        return false;
    viewTap(main->view(), centreOf(tags->strip1()->buttonOf(letter)));
    // Waits for the letter's tags to load instead of the fixed 50 ms that tap() allows.
    if (!waitFor([tags] { return !tags->isLoadingLetter(); }))
        return false;
    QTest::qWait(100);
    if (!save(main, folder, QStringLiteral("tags-portrait")))
        return false;
    main->view()->resize(640, 360);
    if (!waitFor([main] { return main->view()->width() == 640; }))
        return false;
    QTest::qWait(100);
    const bool ok = save(main, folder, QStringLiteral("tags-landscape"));
    main->view()->resize(360, 640);
    waitFor([main] { return main->view()->width() == 360; });
    return ok;
}

bool questionTagShot(Main* main, const QString& folder) {
    // The demo's first question has tags.
    open(Const::PAGE_TAG, {{QStringLiteral("type"), Tag::QUESTION}, {QStringLiteral("id"), 1}});
    auto* tags = current<Tag>(main);
    if (!tags || !waitFor([tags] { return tags->isLoaded(); }))
        return false;
    QTest::qWait(600);
    return save(main, folder, QStringLiteral("tags-question"));
}

} // namespace

// Exits with 2 when the folder argument is missing, 1 when any later step fails and 0 when all the
// pictures are written.
int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, as that is when Qt picks its platform
    // plugin.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: askshots FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }
    // SiteProcess reads this variable to find the binary, so the path built into the tool is
    // filled in before the site starts, and only when the caller gave none.
    if (qEnvironmentVariableIsEmpty("VOPRAMO_SITE_BIN"))
        qputenv("VOPRAMO_SITE_BIN", VOPRAMO_SITE_BIN_PATH);
    Fonts::install();

    // Declared before the client, so on the way out the client is destroyed first and the site it
    // talks to is stopped after it.
    SiteProcess site;
    if (!site.start()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
        return 1;
    }
    std::unique_ptr<Main> main = openClient(site.baseUrl());
    // The null check comes first because the wait reads the client; the wait itself covers the
    // time between the start-up reply and a loaded feed.
    if (!main || !waitFor([&] {
            auto* feed = current<MainPage>(main.get());
            return feed && !feed->isLoading();
        })) {
        std::fprintf(stderr, "the client did not open its feed\n");
        return 1;
    }
    // Runs in this order and stops at the first failure; pictures written by then stay in the
    // folder.
    if (!askShots(main.get(), folder) || !ratingShot(main.get(), folder) ||
        !tagShots(main.get(), folder) || !questionTagShot(main.get(), folder)) {
        std::fprintf(stderr, "a screen did not come up as expected\n");
        return 1;
    }
    return 0;
}
