#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsTextItem>
#include <QList>
#include <QPair>

// A text box with one format (font family, size, colour, alignment), optional word wrap to
// a fixed width, and an optional background. Its document never loads resources by itself
// (SafeTextDocument): HTML from the service goes in through setHtml.
class TextBox : public QGraphicsTextItem {
    Q_OBJECT
public:
    explicit TextBox(QGraphicsItem* parent = nullptr);

    void setFormat(const QString& family, double size, const QColor& color,
                   Qt::Alignment align = Qt::AlignLeft);
    // Wraps at `width`; a width below 0 keeps the text on one line.
    void setWrapWidth(double width);
    // Keeps the text on one line even with a width, which is then the least the box spans.
    void setSingleLine(bool on);
    void setText(const QString& text);
    // The same for a box that only shows its text (no input): the text goes straight into the
    // document, without the text control's cursor and notices, at half the cost, and looks as
    // setText would make it look (plain, whatever format the text before had). For texts set
    // again and again while copies are made (the smile tokens, the footer fields of rows).
    void replaceText(const QString& text);
    // Shows `text` on one line of at most `room` points, shortened with "…" when it is wider
    // (through replaceText; nothing is done when that is what the box shows already).
    void setElided(const QString& text, double room);
    // Untrusted HTML is fine here: it is bounded first (HtmlLimiter::box(), so that no text
    // costs the layout more than a few milliseconds), the document loads no file, network or
    // inline resource and shows only pictures put into it with addResource beforehand. (Hides
    // the base class's setHtml, which would take the text unbounded and leave the alignment as
    // the HTML left it.)
    void setHtml(const QString& html);
    // Cuts the text as laid out after `chars` characters or at its `lines`-th paragraph or line
    // break, whichever comes first, and ends it with "…" there; a text within both stays.
    void cutShown(int chars, int lines);

    QString family() const { return font().family(); }
    double fontSize() const { return font().pixelSize(); }
    QColor color() const { return defaultTextColor(); }
    Qt::Alignment alignment() const { return _align; }
    QColor background() const { return _background; }
    void setBackground(const QColor& color) {
        _background = color;
        update();
    }

    // A box that wraps at a width never reaches past it: what cannot wrap (a line of <pre>, a
    // wide table or picture) is cut at its edge, so no text makes its row or copy wider.
    QRectF boundingRect() const override;
    // Stretches of the text (document position, length) that are laid out but not drawn:
    // their room stays, something else is drawn there (the smile pictures over their tokens).
    // New text (setText, setHtml) clears them.
    void setHiddenRanges(const QList<QPair<int, int>>& ranges);
    const QList<QPair<int, int>>& hiddenRanges() const { return _hidden; }

    // Draws no focus or selection frame: those are a desktop's marks, not this client's.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void applyAlignment();
    void paintWithHidden(QPainter* painter, const QStyleOptionGraphicsItem* option,
                         QWidget* widget);
    QList<QPair<int, int>> _hidden;
    Qt::Alignment _align = Qt::AlignLeft;
    bool _singleLine = false;
    QColor _background = Qt::transparent;
};
