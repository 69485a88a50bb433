#pragma once

#include "QuestionRow.h"
#include "ui/Layer.h"

#include <QPointer>

// A question with the member's answer, for the answer feeds: the avatar at the top left with
// the question's title beside it in small type, a separator, the answer cut to its first
// words with its smiles shown as pictures, and the footer. Shown as a bitmap copy per
// orientation; the page decides what a tap opens.
//
// When the avatar (or the smile pictures) arrive the row renders both copies again and raises
// ROTATE on the stage (empty data), so that the page places its rows again around the new
// copy: once per turn of the event loop for all the rows that drew again in it.
class QuestionItemWA : public QuestionRow {
    Q_OBJECT
public:
    // Words of an answer shown whole; a longer answer shows one more, ending in "...".
    static constexpr int ANSWER_WORDS = 25;
    // Word 413 stands in for the answer of a poll.
    static constexpr int WORD_POLL = 413;

    explicit QuestionItemWA(const QJsonObject& record, QGraphicsItem* parent = nullptr);

    // The answer as the row shows it: cut, or word 413 for a poll.
    const QString& answerText() const { return _answerText; }
    // The cut of an answer: split at every single space (empty pieces count), up to
    // ANSWER_WORDS words whole, else the first ANSWER_WORDS + 1 with "..." glued to the last.
    static QString cutAnswer(const QString& answer);

    // Null while the row has no drawing.
    TextBox* questionBox() const { return _questionBox; }
    TextBox* answerBox() const { return _answerBox; }
    Layer* smileLayer() const { return _smileLayer; }

protected:
    void init() override;
    void makeTexts() override;
    void changeSize(double width, const QString& orientation) override;
    void avatarArrived() override;

private:
    static void raiseRotate();

    QString _answerText;
    // Where the avatar frame's origin lies from its top left: the frame is drawn centred.
    QPointF _avaOrigin;
    QPointer<TextBox> _questionBox;
    QPointer<TextBox> _answerBox;
    QPointer<Layer> _smileLayer;
    QPointer<ArtPart> _line;
};
