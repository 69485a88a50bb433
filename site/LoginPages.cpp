/*
 * Serves the sign-in pages that lead a login token from its first address to the final page.
 * start() sends the browser on to the form, form() shows the members or Yandex's consent question,
 * submit() records the chosen member with the token, and done() shows that member's id in the page
 * title. No state is kept between requests: the token travels in the address or a hidden field,
 * and each step looks it up afresh. Yandex goes through form() and submit() twice, and only the
 * second round completes the token.
 */
#include "LoginPages.h"

#include "Database.h"
#include "HtmlText.h"
#include "LoginTokens.h"
#include "MemberStore.h"
#include "ServiceContext.h"
#include "ServiceRequest.h"
#include "SiteRoutes.h"
#include "TextRules.h"
#include "WebPage.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QUrlQuery>

namespace {

// The consent page of the Yandex login, a second page of that service.
const QString yandexOAuth = QStringLiteral("ya-oauth");
// Members offered on a sign-in form.
constexpr int MAX_MEMBERS_SHOWN = 12;
// The form's choice of a member the service has not seen before, and the longest name taken.
const QString newMember = QStringLiteral("new");
// Used twice: as the form's maxlength, and again in submit(), since a request need not come from a
// browser that keeps to the form.
constexpr int MAX_NAME_LENGTH = 40;

// Empty for an unknown code; form() has turned such pages away through providerOf() before it asks
// for the name.
QString serviceName(const QString& code) {
    if (code == u"fb")
        return QStringLiteral("Facebook");
    if (code == u"vk")
        return QStringLiteral("VK");
    if (code == u"go")
        return QStringLiteral("Google");
    if (code == u"tw")
        return QStringLiteral("Twitter");
    if (code == u"ya" || code == yandexOAuth)
        return QStringLiteral("Yandex");
    return {};
}

// The service a page belongs to: its code, or "ya" for Yandex's consent page.
QString providerOf(const QString& page) {
    if (page == yandexOAuth)
        return QStringLiteral("ya");
    return LoginTokens::providers().contains(page) ? page : QString();
}

QHttpServerResponse redirect(const QByteArray& location) {
    // 303 makes the browser fetch the new address with GET even after a POST, so reloading the
    // next page does not send the form again.
    QHttpServerResponse response(QHttpServerResponse::StatusCode::SeeOther);
    response.addHeader(QByteArrayLiteral("Location"), location);
    response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
    // The address carries the token: it goes nowhere else.
    response.addHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    return response;
}

// The form fields of a POST body (application/x-www-form-urlencoded).
ServiceRequest formOf(const QHttpServerRequest& request) {
    return ServiceRequest::fromQuery(request.body());
}

} // namespace

LoginPages::LoginPages(ServiceContext& context) : _context(context) {}

// Has no leading slash, so that it can follow a base address; uses within the site put one in
// front. The closing slash keeps "login/ya/" from also being a prefix of "login/ya-oauth/".
QString LoginPages::prefixPath(const QString& code) {
    return QStringLiteral("login/") + code + u'/';
}

// The handlers capture this object, so it has to live as long as the server can call them.
void LoginPages::addTo(QHttpServer& http) {
    // The most specific first: the router takes the first rule that matches.
    http.route(QStringLiteral("/login/done"), QHttpServerRequest::Method::Get,
               [this](const QHttpServerRequest& request) { return done(request); });
    http.route(QStringLiteral("/login/<arg>/"), QHttpServerRequest::Method::Get,
               [this](const QString& page, const QHttpServerRequest& request) {
                   return form(page, request);
               });
    http.route(QStringLiteral("/login/<arg>/"), QHttpServerRequest::Method::Post,
               [this](const QString& page, const QHttpServerRequest& request) {
                   return submit(page, request);
               });
    // Differs from the form's address only by the missing slash at the end: /login/fb comes here,
    // /login/fb/ goes to form().
    http.route(QStringLiteral("/login/<arg>"), QHttpServerRequest::Method::Get,
               [this](const QString& code, const QHttpServerRequest& request) {
                   return start(code, request);
               });
}

QHttpServerResponse LoginPages::start(const QString& code, const QHttpServerRequest& request) {
    const QString lang = SiteRoutes::pageLanguage(request, _context.options().defaultLang);
    // The consent page's code is not among the providers, so "ya-oauth" gets a 404 here; that page
    // is reached by the redirect in submit().
    if (!LoginTokens::providers().contains(code))
        return WebPage::error(404, QStringLiteral("Not found"), lang);
    const QString token = request.query().queryItemValue(QStringLiteral("token"));
    const auto record = _context.loginTokens().find(token);
    // A member id above 0 means that a login was completed with this token already; such a token
    // cannot start another one.
    if (!record || record->provider != code || record->memberId > 0 || record->used)
        return WebPage::error(400, QStringLiteral("This sign-in address is not valid any more"),
                              lang);
    // A token that find() knows is 43 characters of base64url: safe in an address as it is.
    return redirect("/" + prefixPath(code).toLatin1() + "?token=" + token.toLatin1());
}

QHttpServerResponse LoginPages::form(const QString& page, const QHttpServerRequest& request) {
    const QString lang = SiteRoutes::pageLanguage(request, _context.options().defaultLang);
    // The token is checked against the provider, not the page: on "ya-oauth" the record still says
    // "ya".
    const QString provider = providerOf(page);
    if (provider.isEmpty())
        return WebPage::error(404, QStringLiteral("Not found"), lang);
    const QUrlQuery query = request.query();
    const QString token = query.queryItemValue(QStringLiteral("token"));
    const auto record = _context.loginTokens().find(token);
    if (!record || record->provider != provider || record->memberId > 0 || record->used)
        return WebPage::error(400, QStringLiteral("This sign-in has expired; start again"), lang);

    const QString service = HtmlText::escape(serviceName(page));
    // The form posts back to the page it was shown on, and from that submit() knows which of the
    // two Yandex steps it has before it.
    const QString action = HtmlText::escape(u'/' + prefixPath(page));
    QString body;
    if (page == yandexOAuth) {
        // Consent for the member chosen on the passport page.
        bool ok = false;
        // A missing or malformed id leaves ok false and ends in the 400 below, without a lookup.
        const qint64 memberId = query.queryItemValue(QStringLiteral("member")).toLongLong(&ok);
        const auto member = ok ? _context.members().member(memberId) : std::nullopt;
        if (!member)
            return WebPage::error(400, QStringLiteral("No such member"), lang);
        body = QStringLiteral("<h1>") + service +
               QStringLiteral("</h1><p>Allow <b>Vopramo</b> to "
                              "use the account of <b>") +
               HtmlText::escape(member->name + u' ' + member->surname) +
               QStringLiteral("</b>?</p><form method=\"post\" action=\"") + action +
               QStringLiteral("\"><input type=\"hidden\" name=\"token\" value=\"") +
               HtmlText::escape(token) +
               QStringLiteral("\"><input type=\"hidden\" name=\"member\" value=\"") +
               QString::number(member->id) +
               QStringLiteral("\"><button type=\"submit\">Allow</button></form>");
    } else {
        // The member preselected on the form, if the setting holds an id above 0; otherwise the
        // first one listed is.
        const qint64 demo = _context.database().meta(QStringLiteral("demo.member")).toLongLong();
        QString choices;
        QSqlQuery members = _context.database().run(
            QStringLiteral("SELECT id, name, surname FROM members ORDER BY id LIMIT ?"),
            {MAX_MEMBERS_SHOWN});
        bool first = true;
        // A query that failed is not active: the form then still appears, offering the newcomer's
        // choice alone.
        while (members.isActive() && members.next()) {
            const qint64 id = members.value(0).toLongLong();
            const bool checked = demo > 0 ? id == demo : first;
            first = false;
            choices +=
                QStringLiteral("<label><input type=\"radio\" name=\"member\" value=\"") +
                QString::number(id) + u'"' + (checked ? QStringLiteral(" checked") : QString()) +
                u'>' +
                HtmlText::escape(members.value(1).toString() + u' ' + members.value(2).toString()) +
                QStringLiteral("</label>");
        }
        // Or someone the service knows but the community does not: a newcomer, who joins
        // with a name and nothing else, and completes the profile in the client.
        choices += QStringLiteral("<label><input type=\"radio\" name=\"member\" value=\"") +
                   newMember +
                   QStringLiteral("\">A new member: <input type=\"text\" name=\"name\" "
                                  "maxlength=\"%1\" placeholder=\"Name\"> <input type=\"text\" "
                                  "name=\"surname\" maxlength=\"%1\" placeholder=\"Surname\">"
                                  "</label>")
                       .arg(MAX_NAME_LENGTH);
        body = QStringLiteral("<h1>") + service +
               QStringLiteral("</h1><p class=\"meta\">A demo sign-in of the Vopramo site: choose "
                              "the member to sign in as.</p><form method=\"post\" action=\"") +
               action + QStringLiteral("\"><input type=\"hidden\" name=\"token\" value=\"") +
               HtmlText::escape(token) + QStringLiteral("\">") + choices +
               QStringLiteral("<button type=\"submit\">Sign in</button></form>");
    }
    return WebPage::response(WebPage::document(service, body, lang));
}

// Checks the token before anything is written, then finds or creates the member, and last either
// passes on to Yandex's consent page or completes the token. The order matters: a request without
// a valid token must not be able to add a member.
QHttpServerResponse LoginPages::submit(const QString& page, const QHttpServerRequest& request) {
    const QString lang = SiteRoutes::pageLanguage(request, _context.options().defaultLang);
    const QString provider = providerOf(page);
    if (provider.isEmpty())
        return WebPage::error(404, QStringLiteral("Not found"), lang);
    const ServiceRequest fields = formOf(request);
    // The limit of 64 leaves room for the 43 characters of a token.
    const QString token = fields.text(QStringLiteral("token"), 64);
    LoginTokens& tokens = _context.loginTokens();
    const auto record = tokens.find(token);
    // The token is the form's proof that it comes from the page this site handed out.
    if (!record || record->provider != provider || record->memberId > 0 || record->used)
        return WebPage::error(403, QStringLiteral("This sign-in has expired; start again"), lang);
    std::optional<Member> member;
    // Newcomers are created on the sign-in form only. With Yandex the record is made in the first
    // step, and the consent page then sends its numeric id like that of any other member.
    if (page != yandexOAuth && fields.text(QStringLiteral("member")) == newMember) {
        // The newcomer's record: the name given, the service, the site's language.
        Member m;
        // Control characters go before the white space is tidied, so a name made of nothing else
        // ends up empty and gets the substitute below. The surname may stay empty.
        auto name = [&fields](const char* field) {
            return TextRules::withoutControls(fields.text(QLatin1String(field), MAX_NAME_LENGTH))
                .simplified();
        };
        m.name = name("name");
        m.surname = name("surname");
        if (m.name.isEmpty())
            m.name = QStringLiteral("Newcomer");
        m.lang = _context.options().defaultLang;
        // The provider rather than the page, so the record holds one of the codes from
        // LoginTokens::providers().
        m.soc = provider;
        // An id of 0 or less means the record was not stored; member then stays empty and the
        // request ends in the 400 below.
        const qint64 id = _context.members().addMember(m);
        member = id > 0 ? _context.members().member(id) : std::nullopt;
    } else {
        // A missing or unreadable number is looked up as 0.
        member = _context.members().member(fields.number(QStringLiteral("member")).value_or(0));
    }
    if (!member)
        return WebPage::error(400, QStringLiteral("Choose a member to sign in as"), lang);
    // Yandex's first step leaves the token uncompleted on purpose of the second: the consent page
    // refuses a token that has a member already. The choice travels in the address instead.
    if (page == u"ya") {
        return redirect("/" + prefixPath(yandexOAuth).toLatin1() + "?token=" + token.toLatin1() +
                        "&member=" + QByteArray::number(member->id));
    }
    // Checked again although find() accepted the token above: complete() only updates a row that
    // has no member yet, so when the same form is sent twice at once, one request succeeds and the
    // other gets the 403.
    if (!tokens.complete(token, member->id))
        return WebPage::error(403, QStringLiteral("This sign-in has expired; start again"), lang);
    return redirect("/login/done?token=" + token.toLatin1());
}

// Reads the token without using it up, so the page can be loaded again until
// LoginTokens::consume() has linked the device or the token expires.
QHttpServerResponse LoginPages::done(const QHttpServerRequest& request) {
    const QString lang = SiteRoutes::pageLanguage(request, _context.options().defaultLang);
    const QString token = request.query().queryItemValue(QStringLiteral("token"));
    const auto record = _context.loginTokens().find(token);
    // Until submit() has completed the token its memberId is 0, so opening this address early does
    // not name a chosen member.
    const auto member =
        record && !record->used ? _context.members().member(record->memberId) : std::nullopt;
    if (!member)
        return WebPage::error(400, QStringLiteral("Sign-in failed"), lang);
    // The client reads the member from the page's title.
    const QString title =
        QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), member->id}})
                              .toJson(QJsonDocument::Compact));
    const QString body = QStringLiteral("<h1>Signed in</h1><p>Signed in as <b>") +
                         HtmlText::escape(member->name + u' ' + member->surname) +
                         QStringLiteral("</b>. Back to Vopramo…</p>");
    // Escaping turns the quotes of {"id":7} into &quot;, which the browser decodes again in a
    // title, so the client reads the plain JSON.
    return WebPage::response(WebPage::document(HtmlText::escape(title), body, lang));
}
