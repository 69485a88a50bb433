// The service's HTML on its way to the screen: the limiter, a feed row's text box (the safe
// document, the row's cut), smile insertion with its word splitter, and painting the result.
// Whatever the text, what the document is given stays within the limiter's bounds and a box
// that wraps never draws wider than its width.
#include "FuzzCheck.h"
#include "core/AppInfo.h"
#include "core/DeviceInfo.h"
#include "core/HtmlLimiter.h"
#include "feed/QuestionRecord.h"
#include "feed/QuestionRow.h"
#include "ui/BasicUIElement.h"
#include "ui/Fonts.h"
#include "ui/ItemRenderer.h"
#include "ui/Layer.h"
#include "ui/SmileRegistry.h"
#include "ui/TextBox.h"
#include "ui/WordSplitter.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QJsonArray>
#include <QPixmap>
#include <QTextDocument>
#include <cstdint>

namespace {

// insertSmiles is for elements; this one only lends it out.
class SmileProbe : public BasicUIElement {
public:
    using BasicUIElement::insertSmiles;
};

QGraphicsScene* g_scene = nullptr;

qsizetype bound(const HtmlLimiter::Limits& l) {
    return 2 * qsizetype(l.source) + 6 * HtmlLimiter::MAX_TAG_CHARS + 16 * l.depth + 1;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_html";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    Fonts::install();
    DeviceInfo::scaleFactor = 1;
    // Symbols of every kind a member types, with pictures, so that texts holding them are split.
    const QStringList symbols = {":)", ":(", "<3", "&", ";)", "s00"};
    QJsonArray records;
    QList<QPixmap> pictures;
    for (int i = 0; i < symbols.size(); ++i) {
        records.append(QJsonObject{{"symbol", symbols.at(i)}, {"path", QString::number(i)}});
        QPixmap p(12 + i, 12);
        p.fill(Qt::blue);
        pictures << p;
    }
    AppInfo::setAllSmile(records);
    SmileRegistry::setPictures(pictures);
    g_scene = new QGraphicsScene;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString html = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    const HtmlLimiter::Limits box = HtmlLimiter::box();
    const QString boxed = HtmlLimiter::limit(html);
    FUZZ_CHECK(boxed.size() <= bound(box));
    const HtmlLimiter::Limits row = QuestionRecord::textLimits();
    const QString rowed = HtmlLimiter::limit(html, row);
    FUZZ_CHECK(rowed.size() <= bound(row));
    // What was bounded once stays within the same bounds.
    FUZZ_CHECK(HtmlLimiter::limit(rowed, row).size() <= bound(row));

    // A row's text: the safe document, the row's own cut, smiles over its words.
    auto* parent = new Layer;
    g_scene->addItem(parent);
    TextBox* text = QuestionRow::makeTextBox(35, parent);
    const double wrap = 200 + double(size % 300);
    text->setWrapWidth(wrap);
    QuestionRow::setShortHtml(text, html);
    FUZZ_CHECK(text->boundingRect().width() <= wrap + 0.5);
    FUZZ_CHECK(text->document()->characterCount() <= bound(row));
    auto* smiles = new Layer(parent);
    SmileProbe probe;
    QGraphicsItem* words = probe.insertSmiles(text, smiles);
    const QRectF shown = parent->childrenBoundingRect();
    if (shown.width() * shown.height() < 4e6)
        ItemRenderer::render(parent, shown.size(), 1, 1, Qt::white);
    WordSplitter::restore(words, text);

    // Any other box: the general limits, on one line and wrapping.
    auto* line = new TextBox(parent);
    line->setSingleLine(true);
    line->setHtml(html);
    FUZZ_CHECK(line->document()->characterCount() <= bound(box));
    delete parent;
    return 0;
}
