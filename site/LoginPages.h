#pragma once

#include <QString>

class QHttpServer;
class QHttpServerRequest;
class QHttpServerResponse;
class ServiceContext;

// The demo stand-ins for the five social services' login pages, at addresses of their own so
// that the client can tell the service's pages (its login-page prefixes) from the site's final
// page:
//
//   GET  login/CODE?token=T       the address `first` hands out: on to the service's page
//   GET  login/CODE/?token=T      the service's sign-in form: which demo member signs in
//   POST login/CODE/              the form sent; Yandex asks once more for consent:
//   GET  login/ya-oauth/?token=T&member=M   and POST login/ya-oauth/
//   GET  login/done?token=T       the final page, titled {"id":N} with the member's id
//
// The one-time token of `first` is the form's CSRF token: every step checks that it is
// unexpired, of this service and not completed; the final step records the member
// (LoginTokens::complete), and device_to_user then links only the device the token was
// handed to. Redirects go to these fixed addresses only, never to one a request names.
// Everything shown is escaped.
class LoginPages {
public:
    explicit LoginPages(ServiceContext& context);

    void addTo(QHttpServer& http);

    // Prefixes of the services' own pages on this site, for the client's settings: "ya" has
    // two, its passport and its OAuth page.
    static QString prefixPath(const QString& code);

private:
    QHttpServerResponse start(const QString& code, const QHttpServerRequest& request);
    QHttpServerResponse form(const QString& code, const QHttpServerRequest& request);
    QHttpServerResponse submit(const QString& code, const QHttpServerRequest& request);
    QHttpServerResponse done(const QHttpServerRequest& request);

    ServiceContext& _context;
};
