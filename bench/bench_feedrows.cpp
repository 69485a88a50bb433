// The feed's question rows (QuestionItem, QuestionItemWA) as drawn from their drawings: how
// long one row takes to lay out and render its portrait and landscape copies, at 720 design
// points and scale factor 1 unless told otherwise.
//
// The rows carry an avatar served from a local fake site (so the copies hold a picture; it is
// fetched once and shared by all rows), HTML titles of one to three lines and, for the answer
// rows, answers of 6 to 26 words, some with a smile. Each row is measured after its avatar
// arrived (the bench waits for every row to say so), the way it renders again then.
//
// Usage: bench_feedrows [rows=100] [scale=1]
// BENCH_FEEDROWS_SNAPSHOT=dir saves the copies of the first rows of each kind as PNG files.
// QT_SCALE_FACTOR=2 measures a HiDPI screen (copies at 2 pixels per point).
#include "BenchStats.h"
#include "FakeService.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "feed/QuestionItem.h"
#include "feed/QuestionItemWA.h"
#include "ui/Fonts.h"
#include "ui/SmileRegistry.h"
#include "ui/Stage.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QStringList kTitles = {
    QStringLiteral("Как выбрать <b>первый велосипед</b> для города?"),
    QStringLiteral("Why does my sourdough starter smell like <i>acetone</i> after a week in "
                   "the fridge?"),
    QStringLiteral("Стоит ли учить <b>два языка</b> одновременно, если на каждый остаётся "
                   "не больше часа в день и совсем нет разговорной практики?"),
    QStringLiteral("Where can I see the &laquo;northern lights&raquo; in March?"),
};

const QStringList kWords =
    QStringLiteral("Лучше всего начать с простого: возьмите то, что есть под рукой, :) "
                   "попробуйте пару недель and only then decide whether it is worth spending "
                   "more money on the better model")
        .split(QLatin1Char(' '));

QByteArray avatarPng() {
    QImage img(200, 200, QImage::Format_ARGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 200, 200);
    g.setColorAt(0, QColor(0x6FB7D6));
    g.setColorAt(1, QColor(0x1279A0));
    p.fillRect(img.rect(), g);
    p.setPen(Qt::white);
    p.setFont(Fonts::font(QStringLiteral("Myriad Pro"), 110));
    p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("А"));
    p.end();
    return pngBytes(img);
}

QJsonObject questionRecord(int i, bool withAnswer) {
    QJsonObject r{{"id", 1000 + i},
                  {"user", 10 + i},
                  {"title", kTitles.at(i % kTitles.size())},
                  {"name", i % 2 ? "Мария" : "Константин"},
                  {"surname", i % 2 ? "Иванова" : "Константинопольский"},
                  {"ava", "img/ava.png"},
                  {"dt", QStringLiteral("12.03.2024 14:%1").arg(i % 60, 2, 10, QLatin1Char('0'))},
                  {"sql_dt", "2024-03-12 14:00:00"},
                  {"view", 100 + i * 13},
                  {"cnt_answer", i % 17}};
    if (withAnswer) {
        QStringList answer;
        for (int w = 0; w < 6 + (i * 7) % 21; ++w)
            answer << kWords.at(w % kWords.size());
        r["answer"] = answer.join(QLatin1Char(' '));
        r["aid"] = 5000 + i;
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rowCount = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const double scale = argc > 2 ? std::max(0.25, atof(argv[2])) : 1;

    resetClientState();
    Fonts::install();
    DeviceInfo::scaleFactor = scale;
    DeviceInfo::screenWidth = 720 * scale;
    DeviceInfo::screenHeight = 1280 * scale;
    DeviceInfo::aspectRatio = Const::PORTRAIT;

    FakeService site;
    if (!site.listen())
        return 1;
    const QByteArray picture = avatarPng();
    site.setScript([&picture](const FakeService::Request& r) {
        if (r.path == QLatin1String("/img/ava.png"))
            return FakeService::Reaction{FakeService::Action::Respond, picture, "image/png"};
        return FakeService::Reaction{FakeService::Action::Close, {}, {}};
    });
    AppInfo::SITE_URL = site.baseUrl();

    QImage smile(48, 48, QImage::Format_ARGB32);
    smile.fill(Qt::transparent);
    {
        QPainter p(&smile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0xF5A623));
        p.setPen(Qt::NoPen);
        p.drawEllipse(smile.rect().adjusted(2, 2, -2, -2));
    }
    AppInfo::setAllSmile(QJsonArray{QJsonObject{{"symbol", ":)"}, {"path", "smile.png"}}});
    SmileRegistry::setPictures({QPixmap::fromImage(smile)});

    QGraphicsScene scene;
    auto* stage = new Stage;
    scene.addItem(stage);
    AppInfo::setStage(stage);

    std::vector<QuestionRow*> plain, answers;
    int shown = 0;
    for (int i = 0; i < rowCount; ++i) {
        auto* q = new QuestionItem(questionRecord(i, false));
        auto* a = new QuestionItemWA(questionRecord(i, true));
        for (QuestionRow* row : {static_cast<QuestionRow*>(q), static_cast<QuestionRow*>(a)})
            QObject::connect(row, &QuestionRow::avatarShown, row, [&shown] { ++shown; });
        q->setParentItem(stage);
        plain.push_back(q);
        a->setParentItem(stage);
        answers.push_back(a);
    }
    // Every avatar in (its copies rendered again on arrival) before anything is timed.
    QElapsedTimer wait;
    wait.start();
    while (shown < 2 * rowCount && wait.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (shown < 2 * rowCount) {
        std::fprintf(stderr, "only %d of %d avatars arrived\n", shown, 2 * rowCount);
        return 1;
    }
    // The answer rows' layout after their pictures, raised for the next turn.
    QCoreApplication::sendPostedEvents();

    auto measure = [](const std::vector<QuestionRow*>& rows) {
        std::vector<double> ms;
        for (QuestionRow* row : rows) {
            QElapsedTimer t;
            t.start();
            row->bothSizeOfContent();
            row->rotateBlock();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        return ms;
    };
    measure(plain); // warm the glyph caches
    const std::vector<double> plainMs = measure(plain);
    const std::vector<double> answerMs = measure(answers);
    std::printf("rows: %d of each kind, scale factor %.2f, device pixel ratio %.1f\n", rowCount,
                scale, plain.front()->bitmapPixelRatio());
    std::printf("QuestionItem, two copies (layout + render + show): median %.2f ms, p90 %.2f ms, "
                "portrait height %.0f\n",
                percentile(plainMs, 0.5), percentile(plainMs, 0.9), plain.front()->height());
    std::printf("QuestionItemWA, two copies (layout + smiles + render + show): median %.2f ms, "
                "p90 %.2f ms, portrait height %.0f\n",
                percentile(answerMs, 0.5), percentile(answerMs, 0.9), answers.front()->height());
    if (const QString dir = qEnvironmentVariable("BENCH_FEEDROWS_SNAPSHOT"); !dir.isEmpty()) {
        QDir().mkpath(dir);
        for (int i = 0; i < std::min(3, rowCount); ++i) {
            for (const QString& o : {Const::PORTRAIT, Const::LANDSCAPE}) {
                plain[i]->bitmap(o).save(
                    QStringLiteral("%1/questionItem_%2_%3.png").arg(dir).arg(i).arg(o));
                answers[i]->bitmap(o).save(
                    QStringLiteral("%1/questionItemWA_%2_%3.png").arg(dir).arg(i).arg(o));
            }
        }
    }
    // The same rows when no smile pictures are known: what the word splitting costs.
    AppInfo::setAllSmile({});
    const std::vector<double> noSmileMs = measure(answers);
    std::printf("QuestionItemWA without smile pictures: median %.2f ms, p90 %.2f ms; with them "
                "over without: %.2f\n",
                percentile(noSmileMs, 0.5), percentile(noSmileMs, 0.9),
                percentile(answerMs, 0.5) / std::max(1e-9, percentile(noSmileMs, 0.5)));

    AppInfo::setStage(nullptr);
    return 0;
}
