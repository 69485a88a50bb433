#pragma once

#include <QString>
#include <memory>

class LoginPages;
class QHttpServer;
class QHttpServerRequest;
class ServiceContext;
class ServiceDispatcher;

// The addresses of the site beside the service and the pictures: photo upload, the
// questions' web pages and the demo login pages (LoginPages).
// SiteServer adds them to its HTTP server; they live as long as the context they work on.
class SiteRoutes {
public:
    explicit SiteRoutes(ServiceContext& context);
    ~SiteRoutes();

    void addTo(QHttpServer& http);
    // Every service method, one per file under methods/.
    static void addMethods(ServiceDispatcher& dispatcher);

    // The language a browser asks for, when the dictionary has it; else the site's default.
    static QString pageLanguage(const QHttpServerRequest& request, const QString& fallback);

private:
    ServiceContext& _context;
    std::unique_ptr<LoginPages> _login;
};
