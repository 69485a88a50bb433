// Every service method of the site reading its parameters: a query, decoded as the site decodes
// it, dispatched against a small community of its own (two members, the first linked to the
// device "fuzz-device", a question with answers and a comment, a poll, a tag). Each input gets a
// fresh database in memory, so an input always does the same. Whatever the query, the site
// answers a record that names the method, cut to the longest method name.
#include "Database.h"
#include "FuzzCheck.h"
#include "Member.h"
#include "QuestionStore.h"
#include "ServiceContext.h"
#include "ServiceDispatcher.h"
#include "ServiceRequest.h"
#include "SiteOptions.h"
#include "SiteRoutes.h"
#include "SqlDate.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>

static void initResources() {
    Q_INIT_RESOURCE(site);
}

namespace {

QTemporaryDir* g_images = nullptr;
ServiceDispatcher* g_dispatcher = nullptr;

void seed(Database& db, ServiceContext& context) {
    const QString now = SqlDate::now();
    Member anna;
    anna.name = QStringLiteral("Anna");
    anna.surname = QStringLiteral("Smirnova");
    anna.email = QStringLiteral("anna@example.org");
    anna.sex = 2;
    anna.bd = QStringLiteral("1990-04-12");
    anna.lang = QStringLiteral("ru");
    anna.ava = QStringLiteral("img/ava/1.png");
    const qint64 a = context.members().addMember(anna);
    Member bo;
    bo.name = QStringLiteral("Bo");
    bo.lang = QStringLiteral("en");
    const qint64 b = context.members().addMember(bo);
    context.members().linkDevice(QStringLiteral("fuzz-device"), a);
    QuestionStore questions(db);
    const qint64 q = questions.addQuestion(b, QStringLiteral("Which <b>bike</b>?"),
                                           QStringLiteral("A text &amp; more"), now);
    const qint64 answer = questions.addAnswer(q, 0, a, QStringLiteral("This one :)"), now);
    questions.addAnswer(q, answer, b, QStringLiteral("Why?"), now);
    const qint64 poll = questions.addQuestion(a, QStringLiteral("Tea or coffee?"), {}, now, true);
    questions.addVariant(poll, 1, QStringLiteral("Tea"));
    questions.addVariant(poll, 2, QStringLiteral("Coffee"));
    questions.tagQuestion(q, questions.tagId(QStringLiteral("bikes")));
    questions.followQuestion(a, q, now);
    questions.followMember(b, a, now);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static int argc = 1;
    static char name[] = "fuzz_site_methods";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    initResources();
    g_images = new QTemporaryDir;
    g_dispatcher = new ServiceDispatcher;
    SiteRoutes::addMethods(*g_dispatcher);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray query(reinterpret_cast<const char*>(data), qsizetype(size));
    const ServiceRequest request = ServiceRequest::fromQuery(query);
    Database db(QStringLiteral(":memory:"));
    FUZZ_CHECK(db.open());
    SiteOptions options;
    ServiceContext context(db, options, g_images->path());
    context.setPublicUrl(QStringLiteral("http://127.0.0.1:8765/"));
    context.dictionary().load(options.dictionaryFile);
    seed(db, context);
    const QJsonObject reply = g_dispatcher->dispatch(request, context);
    // A name that is no method's is echoed, cut to the longest a method's may be.
    FUZZ_CHECK(reply.value(QStringLiteral("method")).isString());
    FUZZ_CHECK(reply.value(QStringLiteral("method")).toString().size() <=
               ServiceRequest::MAX_METHOD_LENGTH);
    // FUZZ_PRINT=1 shows each reply, for looking into what an input does.
    static const bool print = qEnvironmentVariableIsSet("FUZZ_PRINT");
    if (print)
        std::fprintf(stderr, "%s\n",
                     QJsonDocument(reply).toJson(QJsonDocument::Compact).left(300).constData());
    return 0;
}
