#pragma once

#include "ArtDrawing.h"

#include <QGraphicsObject>
#include <memory>

class QVariantAnimation;
class TextBox;

// One named part of a drawing, and the root of an instance of it (ArtLoader::load makes
// those). A part's children are its named parts (ArtPart, or TextBox for text), found by
// name with paths such as "btn_rate/txt", plus unnamed pieces that only draw.
//
// Origins: a part's pos() is the origin of its own coordinates in its parent, as the drawing
// places it; its contents are drawn around that origin the way the drawing has them (a
// thumb drawn centred on (0, 0) stays centred on its pos()).
//
// Missing parts: part(), text() and item() return null for a path that the drawing lacks
// and trace it once per drawing and path. Code that must keep going on an older drawing
// uses the path helpers (setText, showPart, placePart, gotoFrame, play, stop), which do
// nothing when the part is missing, or checks has() first.
class ArtPart : public QGraphicsObject {
    Q_OBJECT
public:
    // Makes the instance of `node` of `drawing`, with all its parts. Use ArtLoader.
    ArtPart(std::shared_ptr<const ArtDrawing> drawing, const ArtDrawing::Node& node,
            QGraphicsItem* parent = nullptr);
    ~ArtPart() override;

    QString label() const { return objectName(); }
    QString drawingName() const;
    // True when the part draws nothing and has no parts (a drawing that failed to load).
    bool isEmpty() const;

    // The item at `path` ("" is this part): a vector part, a text part or anything code put
    // there with an objectName. Each step names a direct child; the first child of that name
    // wins. Null, traced once, when missing.
    QGraphicsObject* item(const QString& path) const;
    ArtPart* part(const QString& path) const;
    TextBox* text(const QString& path) const;
    // Whether `path` exists, without tracing: for parts that a drawing may leave out.
    bool has(const QString& path) const;

    // Null-safe helpers: they look the path up like item() and do nothing when it is missing.
    void setText(const QString& path, const QString& text);
    void showPart(const QString& path, bool visible = true);
    void placePart(const QString& path, const QPointF& pos);
    void gotoFrame(const QString& path, int frame);
    void play(const QString& path);
    void stop(const QString& path);

    // Numbered frames: the child parts labelled "1", "2", ...; exactly one shows at a time.
    // A new instance shows frame 1. gotoFrame clamps to 1..frameCount and does nothing on a
    // part without frames.
    int frameCount() const;
    int currentFrame() const { return _frame; }
    void gotoFrame(int frame);

    // The looping animation the drawing declares on this part (a spin or its frames at an
    // fps). play() starts it where it stands; stop() holds it there. Without one, both do
    // nothing.
    bool hasAnimation() const;
    void play();
    void stop();
    bool isPlaying() const;

    // The bounds of what this part shows (its drawing and its visible children), in its own
    // coordinates, and their width and height as the parent sees them.
    QRectF contentRect() const;
    double width() const;
    double height() const;
    // Stretches the part (scaling its own axes) so that it shows `w` wide or `h` high in its
    // parent. A part that shows nothing keeps its scale.
    void setWidth(double w);
    void setHeight(double h);
    void setSize(double w, double h) {
        setWidth(w);
        setHeight(h);
    }
    double scaleX() const { return _sx; }
    double scaleY() const { return _sy; }
    void setScaleXY(double sx, double sy);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    QString pathFromRoot() const;
    enum class Want { Any, Vector, Text };
    QGraphicsObject* lookup(const QString& path, Want want, bool report) const;
    void applyTransform();

    std::shared_ptr<const ArtDrawing> _drawing;
    QString _elementId;
    QRectF _bounds;
    QTransform _base; // the drawing's own transform, without its offset (that is pos())
    double _sx = 1;
    double _sy = 1;
    int _frame = 0;
    int _spinMs = 0;
    double _fps = 0;
    QVariantAnimation* _loop = nullptr;
};
