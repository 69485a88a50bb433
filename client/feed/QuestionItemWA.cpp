#include "QuestionItemWA.h"

#include "core/AppInfo.h"
#include "core/EventDispatcher.h"
#include "ui/ArtPart.h"
#include "ui/Layer.h"
#include "ui/SmileRegistry.h"
#include "ui/TextBox.h"
#include "ui/WordSplitter.h"

#include <QCoreApplication>
#include <QStringList>

namespace {
constexpr double SAFE = AppInfo::SAFE_ZONE;
}

QuestionItemWA::QuestionItemWA(const QJsonObject& record, QGraphicsItem* parent)
    : QuestionRow(record, QStringLiteral("questionItemWA"), parent) {
    if (this->record().poll)
        _answerText = AppInfo::word(WORD_POLL);
    else
        _answerText = cutAnswer(this->record().answer);
}

QString QuestionItemWA::cutAnswer(const QString& answer) {
    const QStringList words = answer.split(QLatin1Char(' '));
    QString out;
    for (int i = 0; i < words.size(); ++i) {
        if (i == ANSWER_WORDS) {
            out += words.at(i) + QStringLiteral("...");
            break;
        }
        out += words.at(i) + QLatin1Char(' ');
    }
    return out.trimmed();
}

void QuestionItemWA::makeTexts() {
    if (_ava)
        _avaOrigin = _ava->pos() - _ava->mapRectToParent(_ava->contentRect()).topLeft();
    _line = _drawing->part(QStringLiteral("line"));
    _answerBox = makeTextBox(35, _drawing);
    setShortHtml(_answerBox, _answerText);
    _questionBox = makeTextBox(25, _drawing);
    setShortHtml(_questionBox, title());
    // Above the texts whatever the order of the drawing's children.
    _smileLayer = new Layer(_drawing);
    _smileLayer->setZValue(1);
}

void QuestionItemWA::init() {
    QuestionRow::init();
    // Drawn before the smile pictures came: draw again once they are here, so the member
    // does not keep seeing the typed symbols. (A kept row's list sees to it for all its rows.)
    if (isKept() || SmileRegistry::arrived() || AppInfo::allSmile().isEmpty())
        return;
    if (EventDispatcher* stage = AppInfo::stage()) {
        stage->addEventListener(AppEvent::SMILES_READY, this, [this](const AppEvent&) {
            redraw();
            raiseRotate();
        });
    }
}

void QuestionItemWA::changeSize(double width, const QString& orientation) {
    ensureDrawing();
    if (!_drawing)
        return;
    const double bgW = bgWidth(width);
    if (_bg)
        _bg->setWidth(bgW);

    double below = SAFE; // the lowest of the avatar and the question text so far
    double textX = SAFE;
    if (_ava) {
        _ava->setPos(QPointF(SAFE, SAFE) + _avaOrigin);
        const QRectF frame = _ava->mapRectToParent(_ava->contentRect());
        below = frame.bottom();
        textX = frame.right() + SAFE;
    }
    if (_questionBox) {
        _questionBox->setPos(textX, SAFE);
        _questionBox->setWrapWidth(qMax(1.0, bgW - textX - SAFE));
        below = qMax(below, bottomOf(_questionBox));
    }
    if (_line) {
        placeTopLeft(_line, QPointF(SAFE, below + SAFE));
        _line->setWidth(qMax(0.0, bgW - 2 * SAFE));
        below = bottomOf(_line);
    }
    double answerBottom = below;
    QGraphicsItem* words = nullptr;
    QString plain;
    if (_answerBox) {
        plain = _answerBox->toPlainText();
        _answerBox->setPos(SAFE, below + SAFE);
        _answerBox->setWrapWidth(qMax(1.0, bgW - 2 * SAFE));
        if (_smileLayer) {
            const auto old = _smileLayer->childItems();
            for (QGraphicsItem* smile : old)
                delete smile;
            words = insertSmiles(_answerBox, _smileLayer);
        }
        // The box keeps its place and size while its word boxes stand in for it.
        answerBottom = _answerBox->y() + _answerBox->boundingRect().height();
    }
    layoutFooter(answerBottom + 2 * SAFE, bgW);
    makeBitmap(_drawing, orientation);

    // The next orientation starts from the answer as it was: its text comes back (a text with
    // smiles shows as plain text in both copies alike) and shows every word again.
    if (_answerBox) {
        WordSplitter::restore(words, _answerBox);
        if (_answerBox->toPlainText() != plain)
            _answerBox->replaceText(plain);
    } else {
        delete words;
    }
}

void QuestionItemWA::avatarArrived() {
    const bool redrawn = !avatarAtOnce();
    QuestionRow::avatarArrived();
    if (redrawn)
        raiseRotate();
}

void QuestionItemWA::raiseRotate() {
    // Pictures come in bursts (a page of avatars, all the smiles at once): every row that
    // drew again in one turn of the event loop shares one stage-wide layout after it.
    static bool pending = false;
    if (pending)
        return;
    pending = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            pending = false;
            if (EventDispatcher* stage = AppInfo::stage())
                stage->dispatchEvent(AppEvent(AppEvent::ROTATE));
        },
        Qt::QueuedConnection);
}
