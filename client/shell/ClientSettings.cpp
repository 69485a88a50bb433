/*
 * Settles the client's start-up settings in two steps: parse gathers and checks them, then apply
 * hands the shared ones to the rest of the program. In parse the stored QSettings values go over
 * the defaults, the command line goes over those, and a short address that is still empty is
 * derived from the site address. A parse that returns false may leave the fields half filled, so
 * apply belongs after one that returned true.
 */
#include "ClientSettings.h"

#include "account/LoginPrefixes.h"
#include "core/AppInfo.h"
#include "platform/DeviceId.h"
#include "platform/StorageRoots.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

// Takes two numbers of two to five digits around an x: "405x720" gives 405 by 720, while "5x720"
// or an empty text gives a default QSize, whose isEmpty() is true.
QSize ClientSettings::parseSize(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("^\\s*(\\d{2,5})\\s*[xX]\\s*(\\d{2,5})\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return {};
    return QSize(m.captured(1).toInt(), m.captured(2).toInt());
}

QString ClientSettings::normalisedSiteUrl(const QString& url) {
    QString u = url.trimmed();
    // Normalising twice changes nothing. An empty text becomes "/", which parse then turns down
    // for want of a scheme.
    if (!u.endsWith(QLatin1Char('/')))
        u += QLatin1Char('/');
    return u;
}

bool ClientSettings::parse(const QStringList& args, QString* error) {
    // A default QSettings finds its store by the organisation and application names, so
    // QCoreApplication must have them before this runs. Where a field is passed as the fallback, a
    // missing key keeps its default.
    QSettings stored;
    siteUrl = stored.value(QStringLiteral("site_url"), siteUrl).toString();
    debug = stored.value(QStringLiteral("debug"), debug).toBool();
    size = parseSize(stored.value(QStringLiteral("size")).toString());
    deviceId = stored.value(QStringLiteral("device_id")).toString();
    shortAddress = stored.value(QStringLiteral("short_address")).toString();
    shortAddressUrl = stored.value(QStringLiteral("short_address_url")).toString();
    pictureFolders = stored.value(QStringLiteral("picture_folders")).toStringList();
    if (!LoginPrefixes::parse(stored.value(QStringLiteral("login_prefixes")).toStringList(),
                              &loginPrefixes, error)) {
        error->prepend(QStringLiteral("the stored setting login_prefixes: "));
        return false;
    }

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Vopramo, the touch client of the community."));
    p.addHelpOption();
    const QCommandLineOption site(QStringLiteral("site"),
                                  QStringLiteral("The site's base address, ending in \"/\"."),
                                  QStringLiteral("URL"));
    const QCommandLineOption dbg(QStringLiteral("debug"), QStringLiteral("Show the log panel."));
    const QCommandLineOption sz(QStringLiteral("size"),
                                QStringLiteral("Window size in screen points."),
                                QStringLiteral("WxH"));
    const QCommandLineOption dev(QStringLiteral("device-id"),
                                 QStringLiteral("Device id to present instead of the derived one."),
                                 QStringLiteral("ID"));
    const QCommandLineOption shortAddr(
        QStringLiteral("short-address"),
        QStringLiteral("The site's address as the start screen shows it."), QStringLiteral("TEXT"));
    const QCommandLineOption pictures(
        QStringLiteral("pictures"),
        QStringLiteral("A folder the image chooser scans instead of the device's own picture "
                       "folders (may be given more than once)."),
        QStringLiteral("DIR"));
    const QCommandLineOption shot(
        QStringLiteral("screenshot"),
        QStringLiteral("Write a PNG of the window after the delay, then quit."),
        QStringLiteral("FILE"));
    const QCommandLineOption shotDelay(QStringLiteral("screenshot-delay"),
                                       QStringLiteral("Delay before the screenshot, in ms (3000)."),
                                       QStringLiteral("MS"));
    const QCommandLineOption exitFirst(
        QStringLiteral("exit-after-first"),
        QStringLiteral("Print \"first handled\" once the start-up reply is handled, then quit."));
    const QCommandLineOption exitFeed(
        QStringLiteral("exit-after-feed"),
        QStringLiteral("Print \"feed laid out\" once the first feed shows its rows, then quit."));
    const QCommandLineOption prefix(
        QStringLiteral("login-prefix"),
        QStringLiteral("Where a social service's own sign-in pages begin, as CODE=PREFIX (CODE one "
                       "of fb, vk, go, tw, ya); repeat it for more. The services named get only "
                       "the prefixes given."),
        QStringLiteral("CODE=PREFIX"));
    p.addOptions(
        {site, dbg, sz, dev, shortAddr, pictures, shot, shotDelay, exitFirst, exitFeed, prefix});
    // Unlike process(), parse() neither prints nor exits on a bad option or on --help, so both are
    // handled here. It skips the first entry of `args` as the program's name.
    if (!p.parse(args)) {
        *error = p.errorText();
        return false;
    }
    // Help also ends in false with its text in `error`, so the return value alone does not tell it
    // from a bad option.
    if (p.isSet(QStringLiteral("help"))) {
        *error = p.helpText();
        return false;
    }
    if (p.isSet(site))
        siteUrl = p.value(site);
    // Done once the option has had its turn, so a stored and a given address get the same form and
    // the same check.
    siteUrl = normalisedSiteUrl(siteUrl);
    const QUrl parsed(siteUrl);
    if (!parsed.isValid() ||
        (parsed.scheme() != QLatin1String("http") && parsed.scheme() != QLatin1String("https")) ||
        parsed.host().isEmpty()) {
        *error =
            QStringLiteral("--site needs an http or https address, such as http://127.0.0.1:8765/");
        return false;
    }
    if (p.isSet(prefix)) {
        // Gathered apart, then laid over the stored map service by service: with fb and vk stored
        // and only vk given, fb keeps its stored prefixes while vk's list is replaced whole.
        QMap<QString, QStringList> given;
        if (!LoginPrefixes::parse(p.values(prefix), &given, error))
            return false;
        for (auto it = given.constBegin(); it != given.constEnd(); ++it)
            loginPrefixes.insert(it.key(), it.value());
    }
    if (p.isSet(dbg))
        debug = true;
    if (p.isSet(sz)) {
        size = parseSize(p.value(sz));
        // Catches a zero side as well as a text that does not match: "00x720" fits the pattern but
        // is an empty size.
        if (size.isEmpty()) {
            *error = QStringLiteral("--size needs WIDTHxHEIGHT, such as 405x720");
            return false;
        }
    }
    if (p.isSet(dev))
        deviceId = p.value(dev);
    if (p.isSet(shortAddr))
        shortAddress = p.value(shortAddr);
    if (p.isSet(pictures))
        pictureFolders = p.values(pictures);
    if (shortAddress.isEmpty()) {
        // By default the short address is the site's host (and port), shown without scheme.
        shortAddress =
            parsed.host() +
            (parsed.port() > 0 ? QStringLiteral(":") + QString::number(parsed.port()) : QString());
    }
    if (shortAddressUrl.isEmpty())
        shortAddressUrl = siteUrl;
    if (p.isSet(shot))
        screenshot = p.value(shot);
    exitAfterFirst = p.isSet(exitFirst);
    exitAfterFeed = p.isSet(exitFeed);
    if (p.isSet(shotDelay)) {
        bool ok = false;
        screenshotDelay = p.value(shotDelay).toInt(&ok);
        // "3s" clears `ok` and "-1" is below zero, so both are refused.
        if (!ok || screenshotDelay < 0) {
            *error = QStringLiteral("--screenshot-delay needs a number of milliseconds");
            return false;
        }
    }
    return true;
}

void ClientSettings::apply() const {
    AppInfo::SITE_URL = siteUrl;
    AppInfo::DEBUG = debug;
    AppInfo::SHORT_ADDRESS = shortAddress;
    AppInfo::SHORT_ADDRESS_URL = shortAddressUrl;
    DeviceId::setOverride(deviceId);
    StorageRoots::setOverride(pictureFolders);
    // Services absent from the map are not touched here.
    for (auto it = loginPrefixes.constBegin(); it != loginPrefixes.constEnd(); ++it)
        LoginPrefixes::set(it.key(), it.value());
}
