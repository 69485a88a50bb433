/*
 * Binds addresses to the code that answers them: handlers here parse the request, ask the stores
 * behind the shared ServiceContext and wrap the result in an HTTP response. The upload handler
 * identifies device and member from the query before it stores the body; the question handler
 * picks a language, loads the thread and renders it. The handlers capture this object and use its
 * context when a request comes in, so both must outlive the HTTP server's use of them. Registering
 * the service methods is separate and needs no instance.
 */
#include "SiteRoutes.h"

#include "LoginPages.h"
#include "Photos.h"
#include "QuestionThread.h"
#include "QuestionWebPage.h"
#include "ServiceContext.h"
#include "ServiceDispatcher.h"
#include "ServiceRequest.h"
#include "WebPage.h"
#include "methods/AddDataMethod.h"
#include "methods/ChangeLangMethod.h"
#include "methods/ChangeStatusMethod.h"
#include "methods/ChoseBestAnswerMethod.h"
#include "methods/ConfirmAuthCodeMethod.h"
#include "methods/DeviceToUserMethod.h"
#include "methods/FirstMethod.h"
#include "methods/GetNewQuestionsMethod.h"
#include "methods/GetOneQuestionMethod.h"
#include "methods/GetQuestionsMethod.h"
#include "methods/GetRatingMethod.h"
#include "methods/NewAnswerMethod.h"
#include "methods/NewQuestionMethod.h"
#include "methods/NewsMethod.h"
#include "methods/QSubMethod.h"
#include "methods/ResetConnectToDeviceMethod.h"
#include "methods/SubscribeToUserMethod.h"
#include "methods/TagMethod.h"
#include "methods/TagSubMethod.h"
#include "methods/UnreadNoticeMethod.h"
#include "methods/UserInfoMethod.h"
#include "methods/UsersListMethod.h"
#include "methods/VoteMethod.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace {

// A question id as it stands in an address: digits only, no sign, no leading zero.
qint64 idFromPath(const QString& text) {
    // Eighteen digits always fit in a qint64, so the conversion below cannot overflow. 0 stands
    // for "no id": "42" gives 42, while "042", "-42" and "" give 0.
    if (text.isEmpty() || text.size() > 18 || text.front() == u'0')
        return 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return 0;
    }
    return text.toLongLong();
}

} // namespace

SiteRoutes::SiteRoutes(ServiceContext& context)
    : _context(context), _login(std::make_unique<LoginPages>(context)) {}

SiteRoutes::~SiteRoutes() = default;

// Each method object is handed over to the dispatcher. The function is static because it touches
// neither the context nor the login pages, so a dispatcher can be filled before any SiteRoutes
// exists.
void SiteRoutes::addMethods(ServiceDispatcher& dispatcher) {
    dispatcher.add(std::make_unique<FirstMethod>());
    dispatcher.add(std::make_unique<UnreadNoticeMethod>());
    dispatcher.add(std::make_unique<GetRatingMethod>());
    dispatcher.add(std::make_unique<GetQuestionsMethod>());
    dispatcher.add(std::make_unique<GetNewQuestionsMethod>());
    dispatcher.add(std::make_unique<GetOneQuestionMethod>());
    dispatcher.add(std::make_unique<NewAnswerMethod>());
    dispatcher.add(std::make_unique<VoteMethod>());
    dispatcher.add(std::make_unique<ChoseBestAnswerMethod>());
    dispatcher.add(std::make_unique<NewQuestionMethod>());
    dispatcher.add(std::make_unique<TagMethod>());
    dispatcher.add(std::make_unique<TagSubMethod>());
    dispatcher.add(std::make_unique<QSubMethod>());
    dispatcher.add(std::make_unique<UserInfoMethod>());
    dispatcher.add(std::make_unique<ChangeStatusMethod>());
    dispatcher.add(std::make_unique<SubscribeToUserMethod>());
    dispatcher.add(std::make_unique<UsersListMethod>());
    dispatcher.add(std::make_unique<NewsMethod>());
    dispatcher.add(std::make_unique<DeviceToUserMethod>());
    dispatcher.add(std::make_unique<ConfirmAuthCodeMethod>());
    dispatcher.add(std::make_unique<AddDataMethod>());
    dispatcher.add(std::make_unique<ChangeLangMethod>());
    dispatcher.add(std::make_unique<ResetConnectToDeviceMethod>());
}

QString SiteRoutes::pageLanguage(const QHttpServerRequest& request, const QString& fallback) {
    // The first language of Accept-Language that the community speaks; its Ukrainian is "ua".
    const QByteArray accepted = request.value(QByteArrayLiteral("Accept-Language")).left(256);
    // The order in the header decides, and q weights are not read. Only the first two letters of
    // an entry count, so a region is ignored: "fr,uk-UA;q=0.8,ru" skips "fr" and gives "ua".
    for (const QByteArray& part : accepted.split(',')) {
        const QByteArray code = part.trimmed().left(2).toLower();
        if (code == "uk")
            return QStringLiteral("ua");
        if (code == "ru" || code == "en" || code == "es" || code == "de")
            return QString::fromLatin1(code);
    }
    return fallback;
}

void SiteRoutes::addTo(QHttpServer& http) {
    _login->addTo(http);
    // The client posts a picture file's bytes and reads `id` from URL-encoded pairs. The
    // address names the device and its member the way the service's requests do; the photo
    // is bound to that device.
    http.route(
        QStringLiteral("/mobile/upload\\.php"), QHttpServerRequest::Method::Post,
        [this](const QHttpServerRequest& request) {
            // The query is taken still encoded, because fromQuery() splits at "&" and "=" before
            // it decodes. Decoded earlier, a %26 inside a value would cut that value in two.
            const ServiceRequest who =
                ServiceRequest::fromQuery(request.url().query(QUrl::FullyEncoded).toLatin1());
            Photos::Upload upload;
            // The device is checked first, so a missing or invalid id answers 400 and only a valid
            // one is looked up. Neither refusal reaches store(), so nothing is written for them.
            if (who.deviceId().isEmpty()) {
                upload.status = 400;
                upload.error = QStringLiteral("no device");
            } else if (_context.actingMember(who) == 0) {
                // A device that no member holds, or a my_id that is not its member's: nobody
                // could ever take the photo.
                upload.status = 403;
                upload.error = QStringLiteral("not signed in on this device");
            } else {
                // The upload limit comes from the site's options, and store() supplies the id,
                // status and error text used below.
                upload = Photos(_context.database(), _context.imageDir())
                             .store(request.body(), request.remoteAddress(),
                                    _context.options().limits.uploadLimit, who.deviceId());
            }
            // A positive id marks success. The error text is percent-encoded because the client
            // reads URL-encoded pairs: "no device" travels as "error=no%20device".
            const QByteArray body = upload.id > 0
                                        ? "id=" + QByteArray::number(upload.id)
                                        : "error=" + QUrl::toPercentEncoding(upload.error);
            QHttpServerResponse response(QByteArrayLiteral("text/plain; charset=utf-8"), body,
                                         QHttpServerResponse::StatusCode(upload.status));
            response.addHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
            return response;
        });
    http.route(QStringLiteral("/q/<arg>"), QHttpServerRequest::Method::Get,
               [this](const QString& idText, const QHttpServerRequest& request) {
                   // Chosen before the lookup because the 404 page needs a language as well as the
                   // question page.
                   const QString lang = pageLanguage(request, _context.options().defaultLang);
                   // A malformed id is not refused here: it becomes 0 and goes through the same
                   // lookup as a well-formed one.
                   const qint64 id = idFromPath(idText);
                   const QJsonObject reply =
                       QuestionThread(_context.database()).reply(id, 0, _context.questionUrl(id));
                   // An empty reply means there is no question to show, and it must be caught
                   // before the page is built from it.
                   if (reply.isEmpty())
                       return WebPage::error(404, QStringLiteral("Not found"), lang);
                   return WebPage::response(
                       QuestionWebPage::html(reply, _context.dictionary(), lang));
               });
}
