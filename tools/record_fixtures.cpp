// Records the replies that the client's tests read, from a fresh demo site: starts
// vopramo-site on an empty data folder (so it seeds the demo community), sends each request
// of the list below as the client would and writes one file per reply into the fixtures
// folder (tests/fixtures, or the folder given as the only argument). Each file holds the
// request (every parameter as sent, the envelope included) and the reply, so the site's own
// suite can ask again and check that the answers keep their shape.
//
// The site's address in replies (the login pages) is written as the client's default site
// address, so that files do not change with the port of each recording.
#include "SiteProcess.h"
#include "shell/Main.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace {

using Params = QList<QPair<QString, QString>>;

const QString kDemoDevice = QStringLiteral("vopramo-demo-device");
const QString kNewDevice = QStringLiteral("fixture-new-device");
const QString kStableBase = QStringLiteral("http://127.0.0.1:8765/");

struct Recording {
    QString file;
    QString method;
    Params params;
    bool member; // sent by the demo member's device with its id; else by a new device
};

QJsonObject get(QNetworkAccessManager& net, const QString& base, const Params& params,
                QString* error) {
    // Form-encoded as the client sends it: every byte outside the unreserved set as %XX.
    QByteArray query;
    for (const auto& [name, value] : params) {
        if (!query.isEmpty())
            query += '&';
        query += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
    }
    QUrl url(base + QStringLiteral("mobile/api_1.2.5.php"));
    url.setQuery(QString::fromLatin1(query));
    QNetworkReply* reply = net.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (!doc.isObject())
        *error = QStringLiteral("no JSON object: ") + QString::fromUtf8(body.left(200));
    return doc.object();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("VOPRAMO_SITE_BIN"))
        qputenv("VOPRAMO_SITE_BIN", VOPRAMO_SITE_BIN_PATH);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : VOPRAMO_FIXTURES_DIR;
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }

    SiteProcess site;
    if (!site.start()) {
        std::fprintf(stderr, "site: %s\n", qPrintable(site.error()));
        return 1;
    }
    QNetworkAccessManager net;

    QStringList words;
    for (int id : Main::firstWordIds())
        words << QString::number(id);
    const Params firstParams = {{QStringLiteral("trans"), words.join(u',')},
                                {QStringLiteral("email"), QString()}};
    auto feed = [](const QString& type, int from, const QString& search = QStringLiteral("none")) {
        return Params{{QStringLiteral("from"), QString::number(from)},
                      {QStringLiteral("to"), QStringLiteral("9")},
                      {QStringLiteral("type"), type},
                      {QStringLiteral("search"), search}};
    };
    const QList<Recording> recordings = {
        {QStringLiteral("first_linked"), QStringLiteral("first"), firstParams, true},
        {QStringLiteral("first_new_device"), QStringLiteral("first"), firstParams, false},
        {QStringLiteral("get_q_new"), QStringLiteral("get_q"), feed(QStringLiteral("28"), 0), true},
        {QStringLiteral("get_q_new_next"), QStringLiteral("get_q"), feed(QStringLiteral("28"), 10),
         true},
        {QStringLiteral("get_q_polls"), QStringLiteral("get_q"), feed(QStringLiteral("29"), 0),
         true},
        {QStringLiteral("get_q_my_answers"), QStringLiteral("get_q"),
         feed(QStringLiteral("402"), 0), true},
        {QStringLiteral("get_q_unread_comments"), QStringLiteral("get_q"),
         feed(QStringLiteral("431"), 0), true},
        {QStringLiteral("get_q_search_nothing"), QStringLiteral("get_q"),
         feed(QStringLiteral("255"), 0, QStringLiteral("no such words in any question")), true},
        {QStringLiteral("unread_notice"), QStringLiteral("unread_notice"), {}, true},
        {QStringLiteral("get_rating"), QStringLiteral("get_rating"), {}, true},
    };

    // The demo member's id, as the linked device's start-up reply names it.
    QString memberId = QStringLiteral("0");
    for (const Recording& r : recordings) {
        const QString device = r.member ? kDemoDevice : kNewDevice;
        // The start-up request goes out before the client knows its member.
        const QString myId = r.method == QLatin1String("first") ? QStringLiteral("0") : memberId;
        Params params = r.params;
        params << Params{{QStringLiteral("method"), r.method},
                         {QStringLiteral("my_id"), myId},
                         {QStringLiteral("lang"), QStringLiteral("ru")},
                         {QStringLiteral("imei"), device},
                         {QStringLiteral("mobile"), QStringLiteral("1")}};
        QString error;
        const QJsonObject reply = get(net, site.baseUrl(), params, &error);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(r.file), qPrintable(error));
            return 1;
        }
        if (r.file == QLatin1String("first_linked")) {
            memberId = QString::number(reply.value(QStringLiteral("user"))
                                           .toObject()
                                           .value(QStringLiteral("id"))
                                           .toInteger());
        }
        QJsonObject request;
        for (const auto& [name, value] : params)
            request.insert(name, value);
        QByteArray text = QJsonDocument(QJsonObject{{QStringLiteral("request"), request},
                                                    {QStringLiteral("reply"), reply}})
                              .toJson(QJsonDocument::Indented);
        text.replace(site.baseUrl().toUtf8(), kStableBase.toUtf8());
        QFile out(QDir(folder).filePath(r.file + QStringLiteral(".json")));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
        std::printf("%s\n", qPrintable(out.fileName()));
    }
    return 0;
}
