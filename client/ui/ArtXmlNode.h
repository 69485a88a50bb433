#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

// A small editable XML tree, just enough to read a drawing saved by Inkscape, adjust it in
// memory and hand a clean SVG document to Qt SVG, without pulling in the QtXml module.
class ArtXmlNode {
public:
    struct Attribute {
        QString ns; // namespace URI, empty for plain attributes
        QString name;
        QString value;
    };

    static const QString SVG_NS;
    static const QString XLINK_NS;
    static const QString XML_NS;
    static const QString INKSCAPE_NS;
    static const QString SODIPODI_NS;

    // The document's root element, or null with `error` set when the bytes are not
    // well-formed XML. Comments, processing instructions and the DTD are dropped.
    static std::unique_ptr<ArtXmlNode> parse(const QByteArray& xml, QString* error = nullptr);

    // Writes this element as the root of an SVG document. Only SVG elements and plain,
    // xlink and xml attributes survive: editor bookkeeping is of no use to the renderer.
    QByteArray writeSvg() const;

    bool isText() const { return _isText; }
    bool isElement() const { return !_isText; }
    // True for an element of the SVG namespace (or of none, as hand-written files have it).
    bool isSvgElement() const;

    QString ns;   // namespace URI of an element
    QString name; // local name of an element
    QString text; // the characters of a text node
    bool cdata = false;
    std::vector<Attribute> attributes;
    std::vector<std::unique_ptr<ArtXmlNode>> children;
    ArtXmlNode* parent = nullptr;

    static std::unique_ptr<ArtXmlNode> element(const QString& name);
    static std::unique_ptr<ArtXmlNode> textNode(const QString& text);

    QString attribute(const QString& ns, const QString& name) const;
    bool hasAttribute(const QString& ns, const QString& name) const;
    void setAttribute(const QString& ns, const QString& name, const QString& value);
    void removeAttribute(const QString& ns, const QString& name);

    // A presentation property as CSS resolves it on this element alone: the `style`
    // declaration wins over the attribute of the same name. Empty when neither is set.
    QString property(const QString& name) const;
    // Removes the property from both the style declaration and the attributes.
    void removeProperty(const QString& name);

    // The characters of every text node below this element, in document order.
    QString textContent() const;

private:
    bool _isText = false;
};
