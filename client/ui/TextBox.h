#pragma once

#include <QColor>
#include <QGraphicsTextItem>

// A text box with one format (font family, size, colour, alignment), optional word wrap to
// a fixed width, and an optional background. Its document never loads resources by itself.
class TextBox : public QGraphicsTextItem {
    Q_OBJECT
public:
    explicit TextBox(QGraphicsItem* parent = nullptr);

    void setFormat(const QString& family, double size, const QColor& color,
                   Qt::Alignment align = Qt::AlignLeft);
    // Wraps at `width`; a width below 0 keeps the text on one line.
    void setWrapWidth(double width);
    void setText(const QString& text);
    // A clickable box takes presses and emits clicked() on a release inside it.
    void setClickable(bool on);
    void setBackground(const QColor& color) {
        _background = color;
        update();
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
               QWidget* widget) override;

signals:
    void clicked();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void applyAlignment();
    bool _clickable = false;
    Qt::Alignment _align = Qt::AlignLeft;
    QColor _background = Qt::transparent;
};
