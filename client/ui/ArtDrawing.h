#pragma once

#include <QColor>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTransform>
#include <memory>
#include <vector>

class QSvgRenderer;

// One parsed drawing: the shared renderer and the tree of its named parts, made once per
// drawing and shared by every instance (ArtPart) made from it. Reading is the expensive
// step; making another instance only walks this tree.
//
// A part is an element with an `inkscape:label` (layers excepted). Unnamed elements between
// named ones are folded into runs that are drawn as one piece each ("chunks"), so a named
// part can move, hide or scale on its own without being drawn twice by its parent.
class ArtDrawing {
public:
    static const QString VPM_NS;

    struct TextFormat {
        QString family;
        double size = 16;
        QColor color = Qt::black;
        Qt::Alignment align = Qt::AlignLeft;
        double width = -1; // wrap width; below 0 keeps the text on one line
        QPointF anchor;    // the SVG text position: anchor x on the first baseline
        QString content;   // the sample text, lines joined with '\n'
    };

    struct Node {
        QString label;     // empty for a chunk
        QString elementId; // element the renderer draws for this node; empty: none
        QRectF bounds;     // of that element, in the node's own coordinates
        QTransform matrix; // from the node's coordinates to its parent part's
        double opacity = 1;
        bool hidden = false;
        bool isText = false;
        TextFormat text;
        int spinMs = 0; // ms per turn; negative turns anticlockwise
        double fps = 0; // frames per second of a looping frame animation
        std::vector<Node> children;
    };

    // Parses `svg`; a drawing that cannot be read is returned empty (isValid() false) with
    // the reason in error().
    static std::shared_ptr<ArtDrawing> parse(const QByteArray& svg, const QString& name);
    ~ArtDrawing();

    const QString& name() const { return _name; }
    bool isValid() const { return _valid; }
    const QString& error() const { return _error; }
    const Node& root() const { return _root; }
    QSvgRenderer* renderer() const { return _renderer.get(); }
    // The document handed to the renderer (for tests and for looking at what it got).
    const QByteArray& processed() const { return _processed; }

    // True the first time `key` is reported for this drawing: lets a missing part be
    // traced once, not once per row.
    bool firstReport(const QString& key) const;

private:
    ArtDrawing() = default;

    QString _name;
    bool _valid = false;
    QString _error;
    Node _root;
    std::unique_ptr<QSvgRenderer> _renderer;
    QByteArray _processed;
    mutable QSet<QString> _reported;
};
