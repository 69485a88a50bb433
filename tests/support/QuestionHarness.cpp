/*
 * Puts a real answer bar on a page registered under the question page's name and logs each press
 * the bar raises. A tap in the top band becomes a press event on the strip element, whose listener
 * opens the photo viewer. The constructor makes the bar and the strip, but they get their parents
 * only in init(), which must run before the bar can be laid out.
 */
#include "QuestionHarness.h"

#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "question/AnswerInput.h"
#include "shell/PageRegistry.h"
#include "ui/BasicUIElement.h"

#include <QPointer>

namespace {

// A newer harness takes this over, so deleting an older one afterwards leaves it pointing at the
// newer.
QPointer<QuestionHarness> lastHarness;

// The strip's element: an answer row or the question block, as far as the page can tell.
class StripElement : public BasicUIElement {
public:
    using BasicUIElement::BasicUIElement;
};

constexpr double STRIP_HEIGHT = 100;

} // namespace

void QuestionHarness::registerAsQuestionPage() {
    PageType type;
    type.name = Const::PAGE_QUESTION;
    type.create = [] { return new QuestionHarness; };
    type.title = PageType::word(179);
    PageRegistry::registerPage(type);
}

QuestionHarness* QuestionHarness::last() {
    return lastHarness;
}

QuestionHarness::QuestionHarness() {
    setElementName(Const::PAGE_QUESTION);
    lastHarness = this;
    _bar = new AnswerInput;
    _bar->addEventListener(AppEvent::PRESS_BTN, this,
                           [this](const AppEvent& e) { _presses << e.data(); });
    auto* strip = new StripElement;
    strip->addEventListener(AppEvent::PRESS_BTN, this, [this](const AppEvent& e) {
        if (e.data().value(QStringLiteral("btn")).toString() != Const::BTN_PHOTO_IN_Q)
            return;
        // A second tap must not stack another viewer; the QPointer turns null when the viewer is
        // deleted, so a later tap can open one again.
        if (_imgViewer)
            return;
        auto* viewer = new ImgViewer(ImgViewer::photosFrom(e.data().value(QStringLiteral("mas"))),
                                     e.data().value(QStringLiteral("id")).toInt());
        // Above the bar, which init() puts at 10.
        viewer->setZValue(100);
        viewer->setParentItem(this);
        _imgViewer = viewer;
    });
    _strip = strip;
}

void QuestionHarness::init() {
    SimplePage::init();
    hideProgress();
    _strip->setParentItem(_cont);
    // Above the content and the touch layer, as the question page puts it.
    _bar->setZValue(10);
    _bar->setParentItem(this);
    rotate();
}

void QuestionHarness::rotate(const AppEvent& event) {
    SimplePage::rotate(event);
    // Skips the bar until init() has given it a parent; init() then calls rotate() itself to place
    // it.
    if (_bar && _bar->parentItem()) {
        _bar->relayout();
        // Uses the height relayout() has just set. With a screen of 640, a bar of 50 and a header
        // of 40 the bar lands at 550.
        _bar->setY(DeviceInfo::screenHeight - _bar->height() - AppInfo::hdrHeight());
    }
}

QRectF QuestionHarness::stripRect() const {
    return QRectF(0, 0, DeviceInfo::screenWidth, STRIP_HEIGHT);
}

void QuestionHarness::makeClick(const QPointF& point) {
    if (!stripRect().contains(point))
        return;
    // The cast holds because the constructor assigns nothing but a StripElement to _strip.
    auto* strip = static_cast<StripElement*>(_strip);
    strip->dispatchEvent(
        AppEvent(AppEvent::PRESS_BTN, {{QStringLiteral("btn"), Const::BTN_PHOTO_IN_Q},
                                       {QStringLiteral("mas"), _mas},
                                       {QStringLiteral("id"), _photoId}}));
}

bool QuestionHarness::backButton() {
    if (!_imgViewer)
        return false;
    _imgViewer->close();
    // Cleared at once, so viewer() is null and a second back key returns false even if the closed
    // viewer object still lives.
    _imgViewer = nullptr;
    return true;
}
