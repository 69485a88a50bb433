// The account: the demo login pages of the five social services and device_to_user, which
// together link a device only to the member who signed in on it; sign-in codes; profile
// completion (add_data), the language, and unlinking the device.

#include "SiteTestKit.h"

#include "AuthCodes.h"
#include "Database.h"
#include "LoginTokens.h"
#include "MemberStore.h"
#include "ServiceContext.h"
#include "SiteServer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

using namespace SiteTestKit;

namespace {

// Returns an empty string when the page has no title, since a failed match captures nothing. The
// dot does not match a line break, so a title is found only when it stands on one line. A title of
// {&quot;id&quot;:3} comes back as {"id":3}, ready for the JSON parser.
QString titleOf(const QByteArray& html) {
    static const QRegularExpression title(QStringLiteral("<title>(.*)</title>"));
    QString text = title.match(QString::fromUtf8(html)).captured(1);
    // The entities a page title needs, as a browser reads them.
    text.replace("&quot;", "\"").replace("&#39;", "'").replace("&lt;", "<").replace("&gt;", ">");
    // The ampersand goes last, so that text is decoded once: &amp;lt; must end as &lt;, and
    // decoding &amp; first would turn it into a bare angle bracket.
    return text.replace("&amp;", "&");
}

QByteArray form(const Params& fields) {
    return formEncode(fields);
}

const QByteArray formType("application/x-www-form-urlencoded");

} // namespace

// One server, one data folder and one database serve the whole run, so what a slot writes is there
// for the slots after it. The slots stay apart by using device names of their own, or by putting
// back the member rows they change. Most requests go over HTTP to a server on this same thread;
// the database and the member store are read and written directly where a test sets up a state or
// checks what was stored. The demo device is expected to be linked to member 1 until resetConnect
// unlinks it.
class TestAccount : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared here, with initTestCase before
    // the tests and cleanupTestCase after them. A slot ending in _data is not a test: it fills the
    // table for the slot of the same name, which then runs once per row.
    void initTestCase();
    void cleanupTestCase();

    void socialSignIn_data();
    void socialSignIn();
    void deviceToUserNeedsThatLogin_data();
    void deviceToUserNeedsThatLogin();
    void loginPagesRefuse_data();
    void loginPagesRefuse();
    void noOpenRedirect();
    void loginFormEscapes();
    void authCode_data();
    void authCode();
    void authCodeTriesLimited();
    void issueCodeOnTheCommandLine();
    void addData_data();
    void addData();
    void changeLang_data();
    void changeLang();
    // Leaves the demo device unlinked for the rest of the run. It must stay below
    // deviceToUserNeedsThatLogin, addData and changeLang, which need that device signed in as
    // member 1.
    void resetConnect();
    // Signs in as member 4, so it too belongs after loginPagesRefuse, which expects no login of a
    // member other than 3.
    void signInAgainAfterSigningOut();
    // Last: its logins stay in the table that the refusals count.
    void newcomerSignIn_data();
    void newcomerSignIn();

private:
    // The token of the login address `first` gave the device for the service.
    QString tokenFor(const QString& device, const QString& code) const;
    // Both helpers take a path on the site that begins with a slash, as the Location headers of
    // the login pages do.
    HttpResult get(const QByteArray& pathAndQuery) const;
    HttpResult post(const QByteArray& path, const Params& fields) const;
    // The login pages walked as a browser does, up to the final page's answer.
    HttpResult signIn(const QString& code, const QString& token, qint64 member) const;
    // The member a device is linked to, or 0 for none, read from the store and not from a reply,
    // so a test sees what was kept and not what was claimed.
    qint64 linked(const QString& device) const;

    // Declared before the server so that it is destroyed after it: the folder must outlive the
    // server that works in it.
    std::unique_ptr<QTemporaryDir> _dir;
    std::unique_ptr<SiteServer> _server;
    QUrl _base;
};

// A check that fails here makes Qt Test skip the test slots, so they can use _server and _base
// without testing them. The base address is read only after listen() has succeeded.
void TestAccount::initTestCase() {
    _dir = std::make_unique<QTemporaryDir>();
    _server = std::make_unique<SiteServer>(_dir->path(), siteOptions(_dir->path()));
    QVERIFY2(_server->isReady() && _server->listen(), qPrintable(_server->errorString()));
    _base = _server->baseUrl();
}

// The server goes first, because resetting the temporary folder deletes it from the disk.
void TestAccount::cleanupTestCase() {
    _server.reset();
    _dir.reset();
}

// Each call is a new `first`, whose addresses replace the device's earlier ones.
QString TestAccount::tokenFor(const QString& device, const QString& code) const {
    // The reply's "soc" object maps a service code to its login address, and the token is a query
    // item of that address. An unknown code or a reply without "soc" ends as an empty string, not
    // as a failure here. Ask for a token only when the device's earlier ones are no longer needed.
    const QString address =
        call(_base, "first", device, "0").value("soc").toObject().value(code).toString();
    return QUrlQuery(QUrl(address)).queryItemValue("token");
}

HttpResult TestAccount::get(const QByteArray& pathAndQuery) const {
    // The leading slash of the path is cut off because the base address is expected to end in one:
    // base plus "/login/fb" becomes base followed by "login/fb".
    return httpGet(QUrl(_base.toString() + QString::fromLatin1(pathAndQuery.mid(1))));
}

HttpResult TestAccount::post(const QByteArray& path, const Params& fields) const {
    return httpPost(QUrl(_base.toString() + QString::fromLatin1(path.mid(1))), form(fields),
                    formType);
}

// Stops at the first answer that is not the expected one and returns it, so a caller needs only
// the final status: 200 means that every step passed, anything else is the refusal itself. It
// completes the login but does not link the device; that takes a device_to_user call afterwards.
HttpResult TestAccount::signIn(const QString& code, const QString& token, qint64 member) const {
    const HttpResult start = get("/login/" + code.toLatin1() + "?token=" + token.toLatin1());
    if (start.status != 303)
        return start;
    // The helpers do not follow redirects, so each hop is made by hand and its status can be
    // checked.
    const HttpResult page = get(start.location);
    if (page.status != 200)
        return page;
    // The form is posted to the page's own path without the query: "/login/fb/?token=..." becomes
    // "/login/fb/", and the token travels in the body instead.
    HttpResult sent = post(start.location.left(start.location.indexOf('?')),
                           {{"token", token}, {"member", QString::number(member)}});
    // Only "ya" may put a consent page between the form and the final page. The consent form sends
    // token and member again, and its answer takes the place of the first one, so the last steps
    // are the same for all services.
    if (code == "ya" && sent.status == 303 && sent.location.startsWith("/login/ya-oauth/")) {
        const HttpResult consent = get(sent.location);
        if (consent.status != 200)
            return consent;
        sent = post("/login/ya-oauth/", {{"token", token}, {"member", QString::number(member)}});
    }
    if (sent.status != 303)
        return sent;
    return get(sent.location);
}

qint64 TestAccount::linked(const QString& device) const {
    return _server->context().members().linkedMember(device);
}

void TestAccount::socialSignIn_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("prefix"); // of the service's own pages
    QTest::newRow("fb") << "fb"
                        << "/login/fb/";
    QTest::newRow("vk") << "vk"
                        << "/login/vk/";
    QTest::newRow("go") << "go"
                        << "/login/go/";
    QTest::newRow("tw") << "tw"
                        << "/login/tw/";
    QTest::newRow("ya") << "ya"
                        << "/login/ya/";
}

void TestAccount::socialSignIn() {
    QFETCH(QString, code);
    QFETCH(QString, prefix);
    // A device per service, such as "phone-fb", so that the link made in one row does not make the
    // next row's device already signed in.
    const QString device = "phone-" + code;
    const QString token = tokenFor(device, code);
    QVERIFY(!token.isEmpty());

    // The address of `first` leads to the service's page, which has the sign-in form.
    const HttpResult start = get("/login/" + code.toLatin1() + "?token=" + token.toLatin1());
    QCOMPARE(start.status, 303);
    QVERIFY2(start.location.startsWith(prefix.toLatin1()), start.location.constData());
    const HttpResult page = get(start.location);
    QCOMPARE(page.status, 200);
    QCOMPARE(page.contentType, QByteArray("text/html; charset=utf-8"));
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains("<form method=\"post\" action=\"" + prefix + "\">"));
    // The form carries the token on, since the post that follows has no query to hold it.
    QVERIFY(html.contains("name=\"token\" value=\"" + token + "\""));
    QVERIFY(html.contains("value=\"1\" checked>Анна Смирнова"));
    // A title that begins with a brace reads as a finished login, so a page on the way must not
    // have one.
    QVERIFY(!titleOf(page.body).startsWith('{'));

    // Walks the same pages again with the same token, which works because opening them does not
    // use it up; posting the form does. Member 3 is chosen while the form preselects member 1, so
    // the result must come from what was posted.
    const HttpResult final = signIn(code, token, 3);
    QCOMPARE(final.status, 200);
    // The final page lies outside the service's pages and carries the member in its title.
    QCOMPARE(QJsonDocument::fromJson(titleOf(final.body).toUtf8()).object(),
             QJsonObject({{"id", 3}}));
    // A completed login alone links nothing. The device is linked only by the device_to_user call
    // below.
    QCOMPARE(linked(device), 0);

    const QJsonObject reply = call(_base, "device_to_user", device, "0", {{"user", "3"}});
    QCOMPARE(reply.value("user").toObject().value("id").toInt(), 3);
    QCOMPARE(reply.value("user").toObject().value("name").toString(), QStringLiteral("Emily"));
    QCOMPARE(linked(device), 3);
    // The call still sends "0" as its own id, so the member in the reply can only come from the
    // device's stored link.
    QCOMPARE(call(_base, "first", device, "0").value("user").toObject().value("id").toInt(), 3);
    // One link per login: the same again is refused, and the final page is no more.
    QCOMPARE(call(_base, "device_to_user", device, "3", {{"user", "3"}})
                 .value("user")
                 .toObject()
                 .value("id")
                 .toInt(-1),
             0);
    QCOMPARE(get("/login/done?token=" + token.toLatin1()).status, 400);
}

// Someone the service knows but the community does not joins through the same form: a member
// with the name given and nothing else, whom the client sends on to complete the profile.
void TestAccount::newcomerSignIn_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("surname");
    QTest::addColumn<QString>("shown"); // name and surname as stored
    QTest::newRow("fb") << "fb"
                        << "Mia"
                        << "Berg"
                        << "Mia Berg";
    // Blanks around the name are dropped before it is stored, and this service's extra page must
    // not lose the name on the way.
    QTest::newRow("ya, through its consent page") << "ya"
                                                  << " Ян "
                                                  << "Ко"
                                                  << "Ян Ко";
    // With no name given the member is stored as "Newcomer". The trailing blank is not stored: the
    // test joins name, blank and surname, and the surname is empty.
    QTest::newRow("no name") << "vk"
                             << ""
                             << ""
                             << "Newcomer ";
    // Markup is stored as typed and escaped only when shown. The control character disappears,
    // while the line break in "x\ny" becomes a blank.
    QTest::newRow("markup and control characters") << "go" << QString("<b>Al") + QChar(1) + "</b>"
                                                   << "x\ny"
                                                   << "<b>Al</b> x y";
    // A name of 100 letters is cut to 40; the blank at the end again comes from the empty surname.
    QTest::newRow("too long") << "tw" << QString(100, 'n') << "" << QString(40, 'n') + " ";
}

void TestAccount::newcomerSignIn() {
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, surname);
    QFETCH(QString, shown);
    const QString device = "newcomer-" + code;
    const QString token = tokenFor(device, code);
    // Opens the page with the trailing slash directly, skipping the redirect. This local hides the
    // helper form() for the rest of the method; post() is a method of its own and still uses the
    // helper.
    const QString form =
        QString::fromUtf8(get("/login/" + code.toLatin1() + "/?token=" + token.toLatin1()).body);
    QVERIFY(form.contains("name=\"member\" value=\"new\""));
    // Counted before the post, since earlier rows have already added members of their own.
    // Comparing with this number shows that a login adds exactly one, also where it takes two
    // posts.
    const qint64 before =
        _server->context().database().scalar("SELECT COUNT(*) FROM members").toLongLong();
    HttpResult sent =
        post("/login/" + code.toLatin1() + "/",
             {{"token", token}, {"member", "new"}, {"name", name}, {"surname", surname}});
    QCOMPARE(sent.status, 303);
    if (code == "ya") {
        QVERIFY(sent.location.startsWith("/login/ya-oauth/"));
        // The consent address names the member to confirm. The test hands that value back as it
        // stands, as the page's form would, without assuming what it looks like.
        const QString member =
            QUrlQuery(QUrl(QString::fromLatin1(sent.location))).queryItemValue("member");
        QCOMPARE(get(sent.location).status, 200);
        sent = post("/login/ya-oauth/", {{"token", token}, {"member", member}});
        QCOMPARE(sent.status, 303);
    }
    const HttpResult final = get(sent.location);
    QCOMPARE(final.status, 200);
    // The new member's id is known only from the JSON in the final page's title, which is also
    // where the client reads it.
    const qint64 id =
        QJsonDocument::fromJson(titleOf(final.body).toUtf8()).object().value("id").toInteger();
    QVERIFY(id > 0);
    QCOMPARE(_server->context().database().scalar("SELECT COUNT(*) FROM members").toLongLong(),
             before + 1);
    const QJsonObject user =
        call(_base, "device_to_user", device, "0", {{"user", QString::number(id)}})
            .value("user")
            .toObject();
    QCOMPARE(user.value("id").toInteger(), id);
    QCOMPARE(user.value("name").toString() + ' ' + user.value("surname").toString(), shown);
    // An empty address, sex 0 and the date 0000-00-00 are how an unfinished profile is stored;
    // addData resets its member to the same values.
    QCOMPARE(user.value("email").toString(), QString());
    QCOMPARE(user.value("sex").toInt(), 0);
    QCOMPARE(user.value("bd").toString(), QStringLiteral("0000-00-00"));
    QCOMPARE(user.value("soc").toString(), code);
    QCOMPARE(linked(device), id);
    // What the form shows of names is escaped, the newcomer's too.
    QVERIFY(!QString::fromUtf8(final.body).contains("<b>Al"));
}

void TestAccount::deviceToUserNeedsThatLogin_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("user");
    QTest::newRow("another device") << "phone-b"
                                    << "3";
    QTest::newRow("another member") << "phone-a"
                                    << "4";
    QTest::newRow("the demo member") << "phone-a"
                                     << "1";
    QTest::newRow("unknown member") << "phone-a"
                                    << "987654321";
    // A null string, unlike the empty one, tells the test to leave the parameter out of the
    // request altogether.
    QTest::newRow("missing user") << "phone-a" << QString();
    // Begins with the number of the member who did sign in, so reading only the leading digits
    // would wrongly accept it.
    QTest::newRow("junk user") << "phone-a"
                               << "3 OR 1=1";
    QTest::newRow("no device") << ""
                               << "3";
}

void TestAccount::deviceToUserNeedsThatLogin() {
    QFETCH(QString, device);
    QFETCH(QString, user);
    // Member 3 completed a login on phone-a.
    QVERIFY(!tokenFor("phone-b", "fb").isEmpty());
    // Completes the login without linking, so that phone-a with member 3 is the one pair that
    // could now be linked. Each row differs from it in the device or the user. phone-b has asked
    // for login addresses as well, so it is a known device that simply has not signed in.
    QCOMPARE(signIn("fb", tokenFor("phone-a", "fb"), 3).status, 200);
    const QJsonObject reply = call(_base, "device_to_user", device, "0",
                                   user.isNull() ? Params{} : Params{{"user", user}});
    QVERIFY2(reply.contains("error"), jsonText(reply));
    // The default of -1 keeps a missing id apart from the 0 that stands for nobody.
    QCOMPARE(reply.value("user").toObject().value("id").toInt(-1), 0);
    QCOMPARE(linked("phone-a"), 0);
    // Checked beside phone-a because a link made for the wrong device would not show in the reply.
    QCOMPARE(linked("phone-b"), 0);
    QCOMPARE(linked(demoDevice), 1);
}

// The first column selects a branch in the test. A name without a branch leaves the status at 0
// and fails the row. The statuses follow a pattern: 404 for a service that does not exist, 403 for
// a form posted with a token that does not fit, and 400 for a page asked for wrongly or a member
// that is missing or unknown.
void TestAccount::loginPagesRefuse_data() {
    QTest::addColumn<QString>("case_");
    QTest::addColumn<int>("status");
    QTest::newRow("unknown service") << "unknown service" << 404;
    QTest::newRow("no token") << "no token" << 400;
    QTest::newRow("made-up token") << "made-up token" << 400;
    QTest::newRow("another service's token") << "other service" << 400;
    QTest::newRow("form of another service's token") << "other service form" << 400;
    QTest::newRow("post without token") << "post without token" << 403;
    QTest::newRow("post with another service's token") << "post other service" << 403;
    QTest::newRow("post without member") << "post without member" << 400;
    QTest::newRow("post with unknown member") << "post unknown member" << 400;
    QTest::newRow("post a second time") << "post twice" << 403;
    QTest::newRow("final page before the form") << "done early" << 400;
    QTest::newRow("consent of an unknown member") << "consent unknown" << 400;
}

void TestAccount::loginPagesRefuse() {
    QFETCH(QString, case_);
    QFETCH(int, status);
    // One `first`: each one hands out new addresses in place of the old.
    const QJsonObject soc = call(_base, "first", "phone-a", "0").value("soc").toObject();
    // Reads from the one reply above, so that the tokens of several services are valid side by
    // side. Calling tokenFor for each would replace the earlier ones.
    auto token = [&](const char* code) {
        return QUrlQuery(QUrl(soc.value(code).toString())).queryItemValue("token").toLatin1();
    };
    const QByteArray fb = token("fb");
    const QByteArray vk = token("vk");
    const QByteArray ya = token("ya");
    HttpResult result;
    if (case_ == "unknown service")
        result = get("/login/xx?token=" + fb);
    else if (case_ == "no token")
        result = get("/login/fb");
    else if (case_ == "made-up token")
        result = get("/login/fb?token=" + QByteArray(43, 'A'));
    else if (case_ == "other service")
        result = get("/login/vk?token=" + fb);
    else if (case_ == "other service form")
        result = get("/login/vk/?token=" + fb);
    else if (case_ == "post without token")
        result = post("/login/fb/", {{"member", "3"}});
    else if (case_ == "post other service")
        result = post("/login/fb/", {{"token", vk}, {"member", "3"}});
    else if (case_ == "post without member")
        result = post("/login/fb/", {{"token", fb}});
    else if (case_ == "post unknown member")
        result = post("/login/fb/", {{"token", fb}, {"member", "987654321"}});
    else if (case_ == "post twice") {
        // The first post must succeed, or the second would be refused for another reason. The
        // second names member 4, and the count at the end shows that it did not overwrite member
        // 3.
        QCOMPARE(post("/login/fb/", {{"token", fb}, {"member", "3"}}).status, 303);
        result = post("/login/fb/", {{"token", fb}, {"member", "4"}});
    } else if (case_ == "done early")
        result = get("/login/done?token=" + fb);
    else if (case_ == "consent unknown")
        result = get("/login/ya-oauth/?token=" + ya + "&member=987654321");
    QCOMPARE(result.status, status);
    // Nothing that reads as a member: the client's title test finds no JSON.
    QVERIFY(!titleOf(result.body).startsWith('{'));
    // A refusal ends on the spot and does not send the browser anywhere.
    QVERIFY(result.location.isEmpty());
    // Counts over the whole table and not just this row's token, which is why the slots that run
    // earlier complete their logins as member 3.
    QCOMPARE(_server->context()
                 .database()
                 .scalar("SELECT COUNT(*) FROM login_tokens WHERE"
                         " member_id IS NOT NULL AND member_id <> 3")
                 .toInt(),
             0);
}

void TestAccount::noOpenRedirect() {
    const QByteArray fb = tokenFor("phone-a", "fb").toLatin1();
    // Tries an absolute address and one that begins with two slashes, which a browser reads as
    // another host.
    const HttpResult start =
        get("/login/fb?token=" + fb + "&next=http%3A%2F%2Fevil.example%2F&redirect=//evil.example");
    QCOMPARE(start.status, 303);
    // Compared in full and not by its beginning, so an extra parameter carried along in the
    // address would fail as well.
    QCOMPARE(start.location, "/login/fb/?token=" + fb);
    const HttpResult sent = post("/login/fb/", {{"token", fb},
                                                {"member", "3"},
                                                {"next", "http://evil.example/"},
                                                {"redirect_uri", "//evil.example"}});
    QCOMPARE(sent.status, 303);
    QCOMPARE(sent.location, "/login/done?token=" + fb);
}

void TestAccount::loginFormEscapes() {
    Database& db = _server->context().database();
    // The name tries to open a tag in the page's text, and the surname to close a quoted attribute
    // and the tag around it. isActive() is true only when the statement ran, so a failed update
    // cannot pass for correct escaping.
    QVERIFY(db.run("UPDATE members SET name = '<script>alert(1)</script>', surname = '\"><b>x'"
                   " WHERE id = 2")
                .isActive());
    const QByteArray fb = tokenFor("phone-a", "fb").toLatin1();
    const HttpResult page = get("/login/fb/?token=" + fb);
    QCOMPARE(page.status, 200);
    const QString html = QString::fromUtf8(page.body);
    QVERIFY(html.contains("&lt;script&gt;alert(1)&lt;/script&gt; &quot;&gt;&lt;b&gt;x"));
    // Looks for the opening of any script tag, so these pages cannot have a script of their own
    // without changing this check.
    QVERIFY(!html.contains("<script"));
    // The consent page shows the name of the member in its address, so it needs the same test.
    // Fetching this token replaces the phone's earlier ones, which is fine because the fb token is
    // finished with by now.
    const HttpResult consent =
        get("/login/ya-oauth/?token=" + tokenFor("phone-a", "ya").toLatin1() + "&member=2");
    QVERIFY(QString::fromUtf8(consent.body).contains("&lt;script&gt;"));
    QVERIFY(!QString::fromUtf8(consent.body).contains("<script"));
    // Puts the name back, because the database is shared with the slots that follow.
    QVERIFY(db.run("UPDATE members SET name = 'Олександр', surname = 'Коваленко' WHERE id = 2")
                .isActive());
}

void TestAccount::authCode_data() {
    QTest::addColumn<QString>("typed"); // %1 is the code as issued
    QTest::addColumn<bool>("accepted");
    QTest::newRow("as issued") << "%1" << true;
    // The blanks at the start also tell the test to put the code in small letters, so this row
    // checks both at once.
    QTest::newRow("small letters, blanks around") << "  %1  " << true;
    // Not sent as written: the test recognises this text and sends the code with its hyphen
    // removed.
    QTest::newRow("without the hyphen") << "%1-nohyphen" << true;
    QTest::newRow("another code") << "ZZZZ-ZZZZ" << false;
    QTest::newRow("too short") << "ABC" << false;
    QTest::newRow("junk") << "'; DROP TABLE auth_codes; --" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAccount::authCode() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    // A code is issued for the refused rows too, so a valid one exists each time and the refusal
    // is due to what was typed.
    const QString code = AuthCodes(_server->context().database()).issue(5);
    QVERIFY(QRegularExpression("^[0-9A-Z]{4}-[0-9A-Z]{4}$").match(code).hasMatch());
    QString sent = typed;
    if (typed == "%1-nohyphen")
        sent = QString(code).remove('-');
    else if (typed.contains("%1"))
        sent = typed.arg(typed.startsWith(' ') ? code.toLower() : code);
    // A device per row, because both the link and the count of failed tries belong to the device;
    // the refused rows would otherwise use up the tries of the others.
    const QString device = QStringLiteral("phone-c-%1").arg(QTest::currentDataTag());
    // "imei" goes out twice, once in the envelope and once among the call's own parameters, with
    // the same device in both.
    const QJsonObject reply =
        call(_base, "confirm_auth_code", device, "0", {{"code", sent}, {"imei", device}});
    QCOMPARE(reply.value("code").toInt(-1), accepted ? 1 : 0);
    QCOMPARE(linked(device), accepted ? 5 : 0);
    if (accepted) {
        QCOMPARE(call(_base, "first", device, "0").value("user").toObject().value("id").toInt(), 5);
        // Once only.
        const QString other = device + "-again";
        // Tried from a fresh device, so the refusal is due to the spent code and not to a device
        // that is already linked.
        QCOMPARE(
            call(_base, "confirm_auth_code", other, "0", {{"code", code}}).value("code").toInt(-1),
            0);
        QCOMPARE(linked(other), 0);
    }
}

void TestAccount::authCodeTriesLimited() {
    Database& db = _server->context().database();
    const QString code = AuthCodes(db).issue(6);
    auto confirm = [&](const QString& device, const QString& typed) {
        return call(_base, "confirm_auth_code", device, "0", {{"code", typed}})
            .value("code")
            .toInt(-1);
    };
    // Uses up exactly the allowed number of tries, with a different wrong code each time:
    // AAAA-AAA0, AAAA-AAA1 and so on.
    for (int i = 0; i < AuthCodes::MAX_FAILURES; ++i)
        QCOMPARE(confirm("guessing-phone", "AAAA-AAA" + QString::number(i)), 0);
    // Out of tries: the right code too is refused, and not used up.
    QCOMPARE(confirm("guessing-phone", code), 0);
    QCOMPARE(linked("guessing-phone"), 0);
    // Once the window has passed, the device may try again.
    QVERIFY(db.run("UPDATE auth_code_failures SET failed_at = failed_at - ?",
                   {AuthCodes::FAILURE_WINDOW_SECONDS + 1})
                .isActive());
    QCOMPARE(confirm("guessing-phone", code), 1);
    QCOMPARE(linked("guessing-phone"), 6);
    // An expired code is no code.
    const QString old = AuthCodes(db).issue(7);
    // Moves the expiry far into the past instead of waiting for it. It applies to all unused
    // codes, including those left by the refused rows of authCode.
    QVERIFY(db.run("UPDATE auth_codes SET expires_at = 1 WHERE used_at IS NULL").isActive());
    // This device has no failed tries yet, so the limit on tries cannot be what refuses the code.
    QCOMPARE(confirm("other-phone", old), 0);
    // Only hashes are kept.
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM auth_codes WHERE code_hash LIKE ?",
                       {"%" + QString(code).remove('-') + "%"})
                 .toInt(),
             0);
}

void TestAccount::issueCodeOnTheCommandLine() {
    const QString program = qEnvironmentVariable("VOPRAMO_SITE_BIN");
    // Started without ctest the variable may be unset, and the test is then skipped rather than
    // failed.
    if (program.isEmpty() || !QFileInfo(program).isExecutable())
        QSKIP("VOPRAMO_SITE_BIN does not name the built vopramo-site (run through ctest)");
    QTemporaryDir dir;
    QProcess site;
    // The program and the server below must work on the same database. databaseFor gives the same
    // address for the same folder, so the code issued by one is found by the other.
    const QString database = databaseFor(dir.path());
    site.start(program, {"--data", dir.path(), "--database", database, "--issue-code", "4"});
    QVERIFY(site.waitForFinished(GUARD_MS));
    QCOMPARE(site.exitCode(), 0);
    const QString code = QString::fromUtf8(site.readAllStandardOutput()).trimmed();
    // The pattern covers the whole output, so the program may print nothing but the code.
    QVERIFY2(QRegularExpression("^[0-9A-Z]{4}-[0-9A-Z]{4}$").match(code).hasMatch(),
             qPrintable(code));
    // Opened only after the program has ended, and declared after the folder so that it is closed
    // before the folder is deleted.
    SiteServer server(dir.path(), siteOptions(dir.path()));
    QVERIFY2(server.isReady() && server.listen(), qPrintable(server.errorString()));
    QCOMPARE(call(server.baseUrl(), "confirm_auth_code", "phone-e", "0", {{"code", code}})
                 .value("code")
                 .toInt(-1),
             1);
    QCOMPARE(server.context().members().linkedMember("phone-e"), 4);
    // In turn: a member who does not exist, an id that is not a number, and no data folder. Each
    // must end with a non-zero exit code and print nothing on standard output, where a script
    // would look for the code.
    for (const QStringList& bad :
         {QStringList{"--data", dir.path(), "--database", database, "--issue-code", "987654"},
          QStringList{"--data", dir.path(), "--issue-code", "x"},
          QStringList{"--issue-code", "4"}}) {
        QProcess refused;
        refused.start(program, bad);
        QVERIFY(refused.waitForFinished(GUARD_MS));
        QVERIFY(refused.exitCode() != 0);
        QVERIFY(refused.readAllStandardOutput().isEmpty());
    }
}

void TestAccount::addData_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("pol");
    QTest::addColumn<QString>("bd");
    // Lists the three values as the test joins them after reading them back. An empty text stands
    // for a refusal, after which the cleared profile must be unchanged.
    QTest::addColumn<QString>("stored"); // "email|sex|bd", or "" when refused
    QTest::newRow("complete") << "new.mail_1-x@mail.example.ru"
                              << "1"
                              << "1990-03-05"
                              << "new.mail_1-x@mail.example.ru|1|1990-03-05";
    QTest::newRow("blanks around the address") << "  anna@example.org  "
                                               << "2"
                                               << "2001-12-31"
                                               << "anna@example.org|2|2001-12-31";
    QTest::newRow("text around the address") << "Mail: anna@example.org!"
                                             << "2"
                                             << "1980-01-01"
                                             << "Mail: anna@example.org!|2|1980-01-01";
    // A day up to 31 that the month lacks is moved back to the month's last day, here from 31 to
    // 28 February. Day 32 is refused instead, as the refusals below show.
    QTest::newRow("31 February") << "a@b.cd"
                                 << "1"
                                 << "2001-02-31"
                                 << "a@b.cd|1|2001-02-28";
    QTest::newRow("31 February of a leap year") << "a@b.cd"
                                                << "1"
                                                << "2000-02-31"
                                                << "a@b.cd|1|2000-02-29";
    // The rule finds an address anywhere in the text; what is around it is kept as it is.
    QTest::newRow("quotes are text") << "a@b.cd', sex = 9 --"
                                     << "1"
                                     << "1990-01-01"
                                     << "a@b.cd', sex = 9 --|1|1990-01-01";
    // These rows share one outcome, so they leave out the stored text and the loop below adds it
    // as empty. The future date is worked out from today: 1 January of next year is still to come
    // on whatever day the suite runs.
    const QList<std::tuple<const char*, QString, QString, QString>> refusals = {
        {"capital after the at sign", "anna@Example.org", "1", "1990-01-01"},
        {"one-letter ending", "anna@example.o", "1", "1990-01-01"},
        {"no at sign", "anna.example.org", "1", "1990-01-01"},
        {"empty e-mail", "", "1", "1990-01-01"},
        {"sex not chosen", "a@b.cd", "0", "1990-01-01"},
        {"sex 3", "a@b.cd", "3", "1990-01-01"},
        {"sex junk", "a@b.cd", "x", "1990-01-01"},
        {"no birth date", "a@b.cd", "1", "0000-00-00"},
        {"month 13", "a@b.cd", "1", "1990-13-01"},
        {"day 32", "a@b.cd", "1", "1990-01-32"},
        {"short form", "a@b.cd", "1", "1990-1-1"},
        {"before 1900", "a@b.cd", "1", "1899-12-31"},
        {"in the future", "a@b.cd", "1",
         QString::number(QDate::currentDate().year() + 1) + "-01-01"},
    };
    for (const auto& [tag, email, pol, bd] : refusals)
        QTest::newRow(tag) << email << pol << bd << QString();
}

void TestAccount::addData() {
    QFETCH(QString, email);
    QFETCH(QString, pol);
    QFETCH(QString, bd);
    QFETCH(QString, stored);
    Database& db = _server->context().database();
    // Clears the profile before each row, so a refused row cannot pass on what an earlier row
    // stored.
    QVERIFY(db.run("UPDATE members SET email = '', sex = 0, bd = '0000-00-00' WHERE id = 1")
                .isActive());
    const QJsonObject reply =
        call(_base, "add_data", demoDevice, "1", {{"email", email}, {"pol", pol}, {"bd", bd}});
    QCOMPARE(reply.contains("ok"), !stored.isEmpty());
    // Reads the profile back through a new call, so the values compared are those the site kept.
    const QJsonObject user = call(_base, "first", demoDevice, "0").value("user").toObject();
    const QString now = user.value("email").toString() + '|' +
                        QString::number(user.value("sex").toInt()) + '|' +
                        user.value("bd").toString();
    QCOMPARE(now, stored.isEmpty() ? QStringLiteral("|0|0000-00-00") : stored);
    // Only the member's own device.
    QVERIFY(call(_base, "add_data", demoDevice, "2",
                 {{"email", "x@y.zz"}, {"pol", "1"}, {"bd", "1990-01-01"}})
                .contains("error"));
    // Member 2 keeps the address it had: loginFormEscapes changes only that member's name and
    // surname.
    QCOMPARE(_server->context().members().member(2)->email,
             QStringLiteral("oleksandr.kovalenko@example.org"));
}

void TestAccount::changeLang_data() {
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("myId");
    QTest::addColumn<QString>("expected"); // the member's language afterwards
    QTest::newRow("English") << "en" << demoDevice << "1"
                             << "en";
    QTest::newRow("Ukrainian") << "ua" << demoDevice << "1"
                               << "ua";
    // Each row starts from "ru", so "ru" as the expected language means that the change was
    // refused.
    QTest::newRow("uk is not a code of ours") << "uk" << demoDevice << "1"
                                              << "ru";
    QTest::newRow("empty") << "" << demoDevice << "1"
                           << "ru";
    QTest::newRow("another member's id") << "en" << demoDevice << "2"
                                         << "ru";
    QTest::newRow("guest") << "en"
                           << "stranger"
                           << "1"
                           << "ru";
}

void TestAccount::changeLang() {
    QFETCH(QString, lang);
    QFETCH(QString, device);
    QFETCH(QString, myId);
    QFETCH(QString, expected);
    // Set directly in the store, so that every row starts from the same language whatever the row
    // before it did.
    QVERIFY(_server->context().members().setLang(1, "ru"));
    // The client makes the new language its own first, so the envelope carries it.
    Params params = envelope("change_lang", device, myId);
    // Replaces the value inside the envelope. Adding a second "lang" at the end would leave the
    // first one in the request.
    for (auto& [name, value] : params) {
        if (name == "lang")
            value = lang;
    }
    const QJsonObject reply = callService(_base, params);
    // Success is derived from the expected language, so a row that accepts a change to "ru" itself
    // cannot be written in this table.
    QCOMPARE(reply.contains("ok"), expected != "ru");
    const QJsonObject first = call(_base, "first", demoDevice, "0");
    QCOMPARE(first.value("user").toObject().value("lang").toString(), expected);
    // The call above was sent with "ru" in its envelope, so in the "en" and "ua" rows this shows
    // that the reply follows the member's stored language and not the one in the request.
    QCOMPARE(first.value("lang").toString(), expected);
}

void TestAccount::resetConnect() {
    // Links a second device straight through the store, to show below that signing out is a matter
    // of one device and not of the member.
    QVERIFY(_server->context().members().linkDevice("tablet-of-1", 1));
    // Neither a stranger nor another member's id unlinks anything.
    QVERIFY(call(_base, "reset_connect_to_device", "stranger", "1", {{"fake", "fake"}})
                .contains("error"));
    QVERIFY(call(_base, "reset_connect_to_device", demoDevice, "2", {{"fake", "fake"}})
                .contains("error"));
    QCOMPARE(linked(demoDevice), 1);
    QVERIFY(
        call(_base, "reset_connect_to_device", demoDevice, "1", {{"fake", "fake"}}).contains("ok"));
    QCOMPARE(linked(demoDevice), 0);
    // To the site the device is now a guest, for whom the start-up reply gives the id 0.
    QCOMPARE(call(_base, "first", demoDevice, "0").value("user").toObject().value("id").toInt(-1),
             0);
    // The member's other device stays signed in; the member is still there.
    QCOMPARE(linked("tablet-of-1"), 1);
    QVERIFY(_server->context().members().member(1));
}

// A device that signs out can sign in again in the same run: the tokens of its start-up
// addresses are used up, so the unlink reply carries fresh addresses, and they work.
void TestAccount::signInAgainAfterSigningOut() {
    const QString device = "phone-again";
    const QString firstToken = tokenFor(device, "vk");
    QCOMPARE(signIn("vk", firstToken, 3).status, 200);
    QCOMPARE(call(_base, "device_to_user", device, "0", {{"user", "3"}})
                 .value("user")
                 .toObject()
                 .value("id")
                 .toInt(),
             3);
    const QJsonObject reset =
        call(_base, "reset_connect_to_device", device, "3", {{"fake", "fake"}});
    QVERIFY2(reset.contains("ok"), jsonText(reset));
    QCOMPARE(linked(device), 0);
    // The old address is spent; the new one is the device's own and signs in again.
    QVERIFY(signIn("vk", firstToken, 3).status != 200);
    // Taken from the reply to the unlink call itself. tokenFor would start a new `first` and get
    // other addresses, and the ones under test would go untried.
    const QString fresh = QUrlQuery(QUrl(reset.value("soc").toObject().value("vk").toString()))
                              .queryItemValue("token");
    QVERIFY(!fresh.isEmpty());
    QVERIFY(fresh != firstToken);
    for (const QString& provider : LoginTokens::providers())
        QVERIFY2(reset.value("soc").toObject().contains(provider), qPrintable(provider));
    // Signs in as member 4 this time, not 3, so the link checked at the end can only come from the
    // fresh address.
    QCOMPARE(signIn("vk", fresh, 4).status, 200);
    QCOMPARE(call(_base, "device_to_user", device, "0", {{"user", "4"}})
                 .value("user")
                 .toObject()
                 .value("id")
                 .toInt(),
             4);
    QCOMPARE(linked(device), 4);
}

// Provides main() with an application object, which the event loops behind each request need. The
// class is declared in this source file, so the moc output has to be included after it.
QTEST_MAIN(TestAccount)
#include "tst_account.moc"
