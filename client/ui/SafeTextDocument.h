#pragma once

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextObjectInterface>

class QTextImageFormat;

// A text document for text from the service. Left to itself, QTextDocument reads any local file
// named in an <img src> (its image handler falls back to loading the name from disk, whatever
// loadResource answers), asks a process-wide resource provider, decodes inline data: pictures
// and sizes a picture by any width and height the HTML asks for.
//
// This one loads nothing: no file, no network, no stylesheet, no inline data. It draws its
// pictures itself and shows only those the client put into it with addResource (as a QImage or
// QPixmap) before the text was set; any other <img> takes no room at all. A picture never
// shows larger than MAX_PICTURE_SIDE points on either side, whatever its attributes say, so
// hostile markup cannot make the layout (or a bitmap copy of it) absurdly large.
class SafeTextDocument : public QTextDocument, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr double MAX_PICTURE_SIDE = 1024;

    explicit SafeTextDocument(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    void takeOverPictures();
    QImage heldPicture(const QTextImageFormat& format) const;
};
