#pragma once

#include "platform/WebView.h"
#include "ui/ArtPart.h"
#include "ui/PageType.h"
#include "ui/TextBox.h"
#include "ui/VectorPage.h"

#include <QJsonObject>
#include <QPointer>
#include <QUrl>

class Timer;

// Social sign-in ("auth_soc"), drawn by `authSoc`: the blue ground `bg`, the `logo`, the five
// service buttons in `btn_block` (frame 1 in portrait, 2 in landscape) and the hint
// `txt_hint`. A tap on a service opens the address `first` gave for it in a web view that
// loads hidden, with the progress circle turning; once the service's own sign-in page has
// loaded (LoginPrefixes) the web view covers the whole window and the member signs in
// there. The site's last page names the member in its title, as JSON; the device is then
// linked to that member (`device_to_user`) and the first page opens as at start-up.
//
// Whom to link is taken only from a page of the site itself (the origin of SITE_URL) whose
// title is a JSON record with a positive whole `id`: any page of the services or of the
// wider web can set a title. A page that is neither the service's nor that record starts a
// 5 s watchdog; without a further page in that time it acts as the back key.
//
// The back key never leaves this page: it steps back in the web view's history, or closes
// the web view and brings the buttons back. The header is hidden here and the page never
// enters the history.
class AuthSoc : public VectorPage {
    Q_OBJECT
public:
    static constexpr int WATCHDOG_MS = 5000;
    static constexpr int WORD_HINT = 260;

    explicit AuthSoc(QGraphicsItem* parent = nullptr);
    ~AuthSoc() override;

    static PageType pageType();
    // The member a loaded page names: the `id` of the JSON record in its title when the page
    // is the site's own and the id a positive whole number; 0 otherwise.
    static qint64 memberIn(const QUrl& url, const QString& title);
    // Whether `url` is on the site's own origin (scheme, host and port of SITE_URL).
    static bool isSiteOrigin(const QUrl& url);

    bool backButton() override;
    // What a tap on the service's button does.
    void choose(const QString& code);

    QString chosen() const { return _chosen; }
    WebView* webView() const { return _web; }
    bool isWatchdogActive() const;
    // True while device_to_user is under way.
    bool isLinking() const { return _linking; }
    ArtPart* drawing() const { return _art; }
    // The button of `code` in the frame shown now.
    ArtPart* button(const QString& code) const;
    TextBox* hint() const { return _hint; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    // A page that leaves the screen takes its web view with it at once.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void pageLoaded(const QUrl& url, const QString& title);
    // The back key's step, which the watchdog takes too.
    void stepBack();
    void releaseWebView();
    void showButtons(bool shown);
    void linked(const QJsonObject& reply);
    QRect wholeDisplay() const;

    QPointer<ArtPart> _art;
    QPointer<ArtPart> _block;
    QPointer<TextBox> _hint;
    QPointer<WebView> _web;
    Timer* _watchdog = nullptr;
    QString _chosen;
    bool _webShown = false;
    bool _linking = false;
    double _logoHeight = 0;
    double _hintBottomGap = 0;
};
