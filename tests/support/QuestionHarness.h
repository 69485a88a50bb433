#pragma once

#include "images/ImgViewer.h"
#include "ui/PageType.h"
#include "ui/SimplePage.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>

class AnswerInput;
class Layer;

// A stand-in for the question page, for the suites of the answer bar and the photo viewer:
// it places the bar at the bottom as the question page does, records what the bar raises on
// itself, and opens the viewer when a tap reaches its photo strip (a row that raises
// BTN_PHOTO_IN_Q with the photos the suite gives, as the question block and the answer rows
// do). The back key closes an open viewer.
class QuestionHarness : public SimplePage {
    Q_OBJECT
public:
    // Registers the harness as the question page ("ques", titled by word 179).
    static void registerAsQuestionPage();
    // The harness the page manager opened last; null once it is gone.
    static QuestionHarness* last();

    QuestionHarness();

    AnswerInput* bar() const { return _bar; }
    // The presses the bar raised on itself, their data in order.
    const QList<QVariantMap>& presses() const { return _presses; }

    // The photos a tap on the strip opens, and the index shown first.
    void setPhotos(const QVariantList& mas, int id = 0) {
        _mas = mas;
        _photoId = id;
    }
    // The strip: the band at the top of the page that a tap opens the viewer from.
    QRectF stripRect() const;
    ImgViewer* viewer() const { return _imgViewer; }

    bool backButton() override;

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;
    void makeClick(const QPointF& point) override;

private:
    AnswerInput* _bar = nullptr;
    QGraphicsObject* _strip = nullptr; // raises BTN_PHOTO_IN_Q on itself
    QList<QVariantMap> _presses;
    QVariantList _mas;
    int _photoId = 0;
    QPointer<ImgViewer> _imgViewer;
};
