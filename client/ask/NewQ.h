#pragma once

#include "ui/ArtPart.h"
#include "ui/PageType.h"
#include "ui/VectorPage.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class LineInput;
class OprosItem;
class QGraphicsRectItem;
class QJsonObject;
class TextArea;
class TextBox;

// The new question form ("nques"): a title, an optional text with smiles, photos from the image
// chooser and, on a panel of its own, a poll of 2 to 10 options. The ask button holds the title
// and the options to the form's rules (AskRules) and sends `new_q`; a reply that names the new
// question opens it. Drawn by `newQ` at the design size; option rows by `oprosItem`.
//
// The poll panel covers the form while it is open: OK or the back key close it, the rows and
// their texts stay. Its option list scrolls inside the panel; the page's touch layer lies over
// it, so taps on the rows are resolved here by the part under the finger (makeClick).
//
// Nothing typed is lost to a lost request: the question is kept as a draft when it is sent
// (QuestionDraft) until a reply names it, and a form opened meanwhile starts from the draft.
// While a question is on its way the ask button does nothing, so a second tap cannot ask
// twice.
class NewQ : public VectorPage {
    Q_OBJECT
public:
    static constexpr int MAX_OPROS = 10;
    // Design points: the first option row's top, and the room between two rows.
    static constexpr double OPROS_TOP = 80;
    static constexpr double OPROS_GAP = 50;
    static constexpr int WORD_TITLE = 261;
    static constexpr int WORD_HEADING = 237;
    static constexpr int WORD_RATING = 389;
    static constexpr int WORD_ASK = 320;
    static constexpr int WORD_POLL = 428;
    static constexpr int WORD_ADD_OPTION = 449;
    static constexpr int WORD_TOO_MANY_OPTIONS = 450;
    static constexpr int WORD_TITLE_HINT = 286;
    static constexpr int WORD_TEXT_HINT = 333;

    explicit NewQ(QGraphicsItem* parent = nullptr);
    ~NewQ() override;

    // The form as the page manager opens it: titled with word 261, outside the history.
    static PageType pageType();

    // Closes the poll panel when it is open (true); otherwise the page manager goes back.
    bool backButton() override;

    // What the image chooser hands back: `key` and `id` (the photos' ids). With at least one
    // photo the photo button shows frame 2 and their number.
    void imgChooserComplete(const QVariantMap& choice);

    // Read-only views for layout code and tests.
    ArtPart* drawing() const { return _art; }
    LineInput* titleInput() const { return _title; }
    TextArea* textInput() const { return _text; }
    TextBox* heading() const { return _txt; }
    TextBox* ratingWarning() const { return _txtRate; }
    const QList<OprosItem*>& opros() const { return _opros; }
    bool isPollOpen() const;
    bool isSending() const { return _sending; }
    QString key() const { return _key; }
    QVariantList photoId() const { return _photoId; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void desctructor() override;
    void makeClick(const QPointF& point) override;

private:
    ArtPart* part(const QString& path) const;
    void wireButtons();
    void updatePlaceholders();
    void restoreDraft();
    void showSmile();
    void showImgChooser();
    void showPoll();
    void hidePoll();
    void addOprosButton();
    void addOpros(const QString& text = {});
    void removeOpros(int id);
    void moveUp(int id);
    void moveDown(int id);
    void colorArrows();
    void ask();
    void answer(const QJsonObject& reply);
    void layoutForm(double W);
    void layoutPoll(double W, double H);
    void ratingRule();
    void toast(int wordId);

    QPointer<ArtPart> _art;
    LineInput* _title = nullptr;
    TextArea* _text = nullptr;
    TextBox* _txt = nullptr;
    TextBox* _txtRate = nullptr;
    QGraphicsRectItem* _dummy = nullptr;
    QList<OprosItem*> _opros;
    QString _key;
    QVariantList _photoId;
    bool _sending = false;
};
