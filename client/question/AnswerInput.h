#pragma once

#include "ui/ArtPart.h"
#include "ui/VectorElement.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

class TapTarget;
class TextArea;
class TextBox;

// The answer bar at the bottom of the question page, drawn by `answerInput`: a box that grows
// with its text from one to four lines (beyond that the text scrolls inside it), a smile
// button, a photo button and the send button. It never calls the service: a send raises
// PRESS_BTN with BTN_NEW_ANSWER, `text` (as typed) and `img` (the photo ids) on the bar
// itself, and the page, which listens, builds the request. The bar empties at once; a page
// whose post fails puts the draft back with setDraft.
//
// On the stage it raises SHOW_SMILE with `tf`, its text box (the smile picker appends to
// it), and PRESS_BTN with BTN_IMG_CHOOSER, `key` (the chooser's key for the photos chosen so
// far) and `func` (an ImgChooserCallback that stores the new choice).
//
// Laid out in design points and scaled by the scale factor; height() is in screen points. It
// lays itself out on every ROTATE and places itself: at the bottom of its parent (a page
// below the header), or, in portrait while the soft keyboard shows, right above the
// keyboard. A growing text keeps its bottom where it is.
class AnswerInput : public VectorElement {
    Q_OBJECT
public:
    // The smallest height of the input box, in design points.
    static constexpr double INPUT_HEIGHT = 130;
    // The box grows up to this many lines of text; more scroll inside it.
    static constexpr int MAX_LINES = 4;
    // Label of the send button, and the text of a closed question's box.
    static constexpr int SEND_WORD = 321;
    static constexpr int CLOSED_WORD = 75;

    explicit AnswerInput(QGraphicsItem* parent = nullptr);
    ~AnswerInput() override;

    // In portrait the bottom of the send button + 10, in landscape the bottom of the input
    // box + 10, times the scale factor: the room the page leaves the bar.
    double height() const override;

    // Locks the bar for good: the send button greyed out and inert, the box read-only with
    // word 75, no smile button. The photo button stays.
    void closedQuestion();
    bool isClosed() const { return _closed; }
    // Gives the box the focus and asks for the soft keyboard (comment mode).
    void showKeyboard();

    // Puts a text and a choice of photos back into the bar, as they were before a send that
    // did not go through; replaces what the bar holds. Nothing happens on a closed question.
    void setDraft(const QString& text, const QString& key = QString(),
                  const QVariantList& photoIds = QVariantList());
    // What a send would carry now.
    QString text() const;
    QString key() const { return _key; }
    const QVariantList& photoIds() const { return _photoId; }

    // Sends like a tap on the send button: nothing while the text is only blanks and line
    // breaks (or the question is closed).
    void send();
    // Stores a choice as the chooser hands it back: `key` (text) and `id` (list of photo ids).
    void onChooser(const QVariantMap& choice);

    // Lays the bar out for the current screen and places it (the page calls this before it
    // reads height(), when it lays itself out before the bar has heard a ROTATE).
    void relayout();

    // Parts, for the page's layout and for tests.
    ArtPart* drawing() const { return _art; }
    TextArea* textArea() const { return _area; }
    TextBox* textBox() const;

signals:
    // The bar's height() changed: it grew or shrank with its text, or was laid out anew.
    void heightChanged(double height);

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;

private:
    void layoutParts();
    void fitWindow();
    void place();
    void textChanged();
    void keyboardChanged();
    void showPhotoCount();
    void askForSmile();
    void askForPhotos();

    QPointer<ArtPart> _art;
    TextArea* _area = nullptr;
    TapTarget* _boxTap = nullptr;
    QString _key;
    QVariantList _photoId;
    bool _closed = false;
    // Lines of text the box was last laid out for.
    int _lines = 1;
    double _boxHeight = INPUT_HEIGHT;
    double _lastHeight = -1;
};
