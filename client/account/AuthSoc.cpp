#include "AuthSoc.h"

#include "LoginPrefixes.h"
#include "SignInLayout.h"
#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/Json.h"
#include "core/Timer.h"
#include "platform/WebView.h"
#include "ui/ArtLoader.h"
#include "ui/LoaderCircle.h"
#include "ui/TapTarget.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QJsonDocument>
#include <QRegularExpression>
#include <cmath>

namespace {

void dispatch(const AppEvent& e) {
    if (EventDispatcher* stage = AppInfo::stage())
        stage->dispatchEvent(e);
}

int defaultPort(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

// A positive whole number, as JSON gives one or as a text of digits; 0 for anything else.
qint64 positiveId(const QJsonValue& v) {
    // Up to 2^53: every such number is exact in a JSON double.
    constexpr double largest = 9007199254740991.0;
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::floor(d) != d || d < 1 || d > largest)
            return 0;
        return qint64(d);
    }
    if (v.isString()) {
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
        const QString text = v.toString();
        return digits.match(text).hasMatch() ? text.toLongLong() : 0;
    }
    return 0;
}

} // namespace

AuthSoc::AuthSoc(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_AUTH_SOC);
    _art = ArtLoader::load(QStringLiteral("authSoc"), this);
    if (ArtPart* logo = _art->part(QStringLiteral("logo")))
        _logoHeight = logo->height();
    _block = _art->part(QStringLiteral("btn_block"));
    _hint = _art->text(QStringLiteral("txt_hint"));
    if (_hint) {
        const ArtPart* bg = _art->part(QStringLiteral("bg"));
        _hintBottomGap =
            SignInLayout::bottomGap(_hint, bg ? bg->mapRectToParent(bg->contentRect()).bottom()
                                              : double(AppInfo::APP_HEIGHT));
        _hint->setText(AppInfo::word(WORD_HINT));
    }
    if (_block) {
        for (int frame = 1; frame <= _block->frameCount(); ++frame) {
            for (const QString& code : LoginPrefixes::codes()) {
                const QString path = QString::number(frame) + QStringLiteral("/btn_") + code;
                if (TapTarget* tap = TapTarget::cover(_block->part(path)))
                    connect(tap, &TapTarget::tapped, this, [this, code] { choose(code); });
            }
        }
    }
    _watchdog = new Timer(this);
    _watchdog->setSingleShot(true);
    _watchdog->setInterval(WATCHDOG_MS);
    connect(_watchdog, &Timer::timeout, this, &AuthSoc::stepBack);
}

AuthSoc::~AuthSoc() {
    // The web view is a window of its own over ours: it goes with the page.
    delete _web;
}

PageType AuthSoc::pageType() {
    PageType type;
    type.name = Const::PAGE_AUTH_SOC;
    type.create = [] { return new AuthSoc; };
    type.header = PageType::Header::Hidden;
    type.entersHistory = false;
    return type;
}

bool AuthSoc::isSiteOrigin(const QUrl& url) {
    const QUrl site(AppInfo::SITE_URL);
    return url.isValid() && site.isValid() && !site.host().isEmpty() &&
           url.scheme().compare(site.scheme(), Qt::CaseInsensitive) == 0 &&
           url.host().compare(site.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(url) == defaultPort(site);
}

qint64 AuthSoc::memberIn(const QUrl& url, const QString& title) {
    if (!isSiteOrigin(url))
        return 0;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(title.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return 0;
    return positiveId(doc.object().value(QStringLiteral("id")));
}

void AuthSoc::init() {
    VectorPage::init();
    // The circle turns over the page while a web view loads, without dimming it.
    _progress->hideBg();
    _progress->hide();
}

bool AuthSoc::isWatchdogActive() const {
    return _watchdog->isActive();
}

ArtPart* AuthSoc::button(const QString& code) const {
    if (!_block)
        return nullptr;
    return _block->part(QString::number(qMax(1, _block->currentFrame())) + QStringLiteral("/btn_") +
                        code);
}

QRect AuthSoc::wholeDisplay() const {
    return QRect(0, 0, qRound(DeviceInfo::screenWidth), qRound(DeviceInfo::screenHeight));
}

void AuthSoc::choose(const QString& code) {
    if (_web || _linking || !LoginPrefixes::codes().contains(code))
        return;
    // A service the site gave no usable address for has nothing to open.
    const QUrl address(Json::toText(AppInfo::soc().value(code)));
    if (!address.isValid() ||
        (address.scheme() != QLatin1String("http") && address.scheme() != QLatin1String("https")))
        return;
    _chosen = code;
    if (_progress)
        _progress->show();
    showButtons(false);
    const QList<QGraphicsView*> views = scene() ? scene()->views() : QList<QGraphicsView*>();
    _web = WebView::create(views.value(0));
    _web->setParent(this);
    _webShown = false;
    _web->setViewport(wholeDisplay());
    connect(_web, &WebView::pageLoaded, this, &AuthSoc::pageLoaded);
    _web->open(address);
}

void AuthSoc::pageLoaded(const QUrl& url, const QString& title) {
    if (!_web)
        return;
    _watchdog->stop();
    if (LoginPrefixes::matches(_chosen, url.toString())) {
        // The member signs in at the service now; the view stays up for what follows.
        if (!_webShown) {
            _webShown = true;
            _web->setShown(true);
        }
        return;
    }
    const qint64 member = memberIn(url, title);
    if (member > 0) {
        releaseWebView();
        _linking = true;
        Api::send(
            Api::METHOD_DEVICE_TO_USER, {{QStringLiteral("user"), member}},
            [this](const QJsonObject& reply) { linked(reply); }, this);
        return;
    }
    _watchdog->start();
}

void AuthSoc::linked(const QJsonObject& reply) {
    _linking = false;
    const QJsonObject user = Json::toObject(reply.value(QStringLiteral("user")));
    if (Json::toInt(user.value(QStringLiteral("id")), 0) <= 0) {
        // The site linked nobody (the sign-in had expired, or was another device's): the
        // member is not in, so the services are offered again rather than a profile form
        // for no one.
        hideProgress();
        showButtons(true);
        return;
    }
    AppInfo::setUser(user);
    const QJsonValue lang = user.value(QStringLiteral("lang"));
    if (lang.isString() && !lang.toString().isEmpty())
        AppInfo::setLang(lang.toString());
    dispatch(AppEvent(AppEvent::UPDATE_MENU));
    const QString email = Json::toText(user.value(QStringLiteral("email")));
    const qint64 sex = Json::toInt(user.value(QStringLiteral("sex")), 0);
    const QString bd = Json::toText(user.value(QStringLiteral("bd")), QStringLiteral("0000-00-00"));
    const bool incomplete = email.isEmpty() || sex == 0 || bd == QLatin1String("0000-00-00");
    dispatch(
        AppEvent(AppEvent::CHANGE_PAGE,
                 {{QStringLiteral("page"), incomplete ? Const::PAGE_ADD_DATA : Const::PAGE_MAIN}}));
}

QVariant AuthSoc::itemChange(GraphicsItemChange change, const QVariant& value) {
    if (change == ItemVisibleHasChanged && !value.toBool())
        releaseWebView();
    return VectorPage::itemChange(change, value);
}

bool AuthSoc::backButton() {
    stepBack();
    return true;
}

void AuthSoc::stepBack() {
    // Before a service is chosen, and while the link is being made, there is nothing to
    // step back from: the page stays as it is.
    if (!_web)
        return;
    _watchdog->stop();
    if (_web->canGoBack()) {
        _web->back();
        return;
    }
    releaseWebView();
    hideProgress();
    showButtons(true);
}

void AuthSoc::releaseWebView() {
    _watchdog->stop();
    _webShown = false;
    if (!_web)
        return;
    WebView* web = _web;
    _web = nullptr;
    disconnect(web, nullptr, this, nullptr);
    web->setShown(false);
    // Not at once: this may run inside the web view's own report of a page.
    web->deleteLater();
}

void AuthSoc::showButtons(bool shown) {
    if (_block)
        _block->setVisible(shown);
}

void AuthSoc::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    if (!_art)
        return;
    const double w = DeviceInfo::screenWidthVector();
    // The header is hidden here: the page has the whole screen.
    const double h = DeviceInfo::screenHeightVector();
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setSize(w, h);
    double blockTop = h;
    if (_block) {
        _block->gotoFrame(DeviceInfo::isPortrait() ? 1 : 2);
        // Centred on the screen, from the arrangement that shows.
        const QRectF shown = _block->mapRectToParent(_block->contentRect());
        _block->setPos(_block->pos() + QPointF(w / 2, h / 2) - shown.center());
        blockTop = _block->mapRectToParent(_block->contentRect()).top();
    }
    SignInLayout::placeLogo(_art->part(QStringLiteral("logo")), _logoHeight, w, h, blockTop);
    SignInLayout::placeHint(_hint, w, h, _hintBottomGap);
    if (_web)
        _web->setViewport(wholeDisplay());
}
