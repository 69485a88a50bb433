#pragma once

#include "ThreadBlock.h"
#include "ui/ArtPart.h"
#include "ui/Layer.h"
#include "ui/TextBox.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <QVariantList>

class RemotePictures;

// The question at the top of its thread, drawn by `questionHeader`: the title and the text
// (with smiles), the author's avatar and name, the date, the numbers of views and answers,
// the strip of the question's photos in the order they arrived, and the button that copies
// the question's web address. Laid out once per orientation into a bitmap copy; a tap is
// resolved against the areas of the last pass: a photo raises PRESS_BTN with BTN_PHOTO_IN_Q
// (`mas`, `id`) on the block, the avatar opens the author's profile, the link button puts the
// address on the clipboard and shows word 454.
//
// Every layout pass is followed by ROTATE on the stage (once per turn of the event loop for
// passes that come together), on which the page stacks its rows again under the block.
class QuestionHeader : public ThreadBlock {
    Q_OBJECT
public:
    // The link button never rises above this, however short the text.
    static constexpr double MIN_Y_FOOTER = 150;
    static constexpr double TEXT_X = 130;
    static constexpr int WORD_LINK = 453;
    static constexpr int WORD_COPIED = 454;

    QuestionHeader(const QJsonObject& question, const QJsonValue& photo = QJsonValue(),
                   const QString& url = QString(), QGraphicsItem* parent = nullptr);
    ~QuestionHeader() override;

    void click(const QPointF& point) override;
    void refresh() override;

    int id() const { return _id; }
    int userId() const { return _userId; }
    const QString& url() const { return _url; }
    const QString& title() const { return _ttl; }
    // The photos for the viewer, in arrival order: {bitmap, address} records.
    QVariantList photoMas() const;
    RemotePictures* photos() const { return _photos; }
    ArtPart* drawing() const { return _cont; }
    TextBox* titleBox() const { return _titleBox; }
    TextBox* textBox() const { return _textBox; }

signals:
    // A layout pass has been made (both copies ready).
    void laidOut();

protected:
    void init() override;
    void changeSize(double width, const QString& orientation) override;

private:
    void showAvatar();
    void arrived();
    void raiseRotate();

    int _id = 0;
    int _userId = 0;
    QString _ttl;
    QString _text;
    QString _dt;
    QString _views;
    QString _answers;
    QString _name;
    QString _ava;
    QString _url;
    RemotePictures* _photos = nullptr;
    RemotePictures* _avatar = nullptr;
    QPointer<ArtPart> _cont;
    QPointer<TextBox> _titleBox;
    QPointer<TextBox> _textBox;
    QPointer<Layer> _smileLayer;
    bool _rotatePending = false;
};
