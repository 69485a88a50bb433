/*
 * Reads XML into an owned tree of elements and text, offers edits on attributes and style
 * properties, and writes the tree back as plain SVG. parse() stores namespaces as URIs rather than
 * prefixes, so lookups do not depend on how a document spells its prefixes. writeSvg() then leaves
 * out elements and attributes from foreign namespaces. Ownership runs down through children, while
 * parent is a plain back pointer.
 */
#include "ArtXmlNode.h"

#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

const QString ArtXmlNode::SVG_NS = QStringLiteral("http://www.w3.org/2000/svg");
const QString ArtXmlNode::XLINK_NS = QStringLiteral("http://www.w3.org/1999/xlink");
const QString ArtXmlNode::XML_NS = QStringLiteral("http://www.w3.org/XML/1998/namespace");
const QString ArtXmlNode::INKSCAPE_NS =
    QStringLiteral("http://www.inkscape.org/namespaces/inkscape");
const QString ArtXmlNode::SODIPODI_NS =
    QStringLiteral("http://sodipodi.sourceforge.net/DTD/sodipodi-0.dtd");

namespace {

struct Declaration {
    QString key;
    QString value;
};

// Splits a style attribute into declarations. Names are lowercased and both sides trimmed, so "
// Fill : red " gives "fill" and "red". Only the first colon separates, which keeps later ones in
// the value; items without a colon or a name are skipped.
QList<Declaration> parseStyle(const QString& style) {
    QList<Declaration> out;
    const QStringList items = style.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const int colon = item.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        out.append({item.left(colon).trimmed().toLower(), item.mid(colon + 1).trimmed()});
    }
    return out;
}

void writeNode(QXmlStreamWriter& w, const ArtXmlNode& node, bool root) {
    if (node.isText()) {
        if (node.cdata)
            w.writeCDATA(node.text);
        else
            w.writeCharacters(node.text);
        return;
    }
    // A foreign element is dropped with its whole subtree, including any SVG elements inside it.
    if (!node.isSvgElement())
        return;
    w.writeStartElement(node.name);
    // The reader does not report namespace declarations as attributes, so the root has to write
    // them again. Descendants are written without a prefix and inherit the default namespace.
    if (root) {
        w.writeAttribute(QStringLiteral("xmlns"), ArtXmlNode::SVG_NS);
        w.writeAttribute(QStringLiteral("xmlns:xlink"), ArtXmlNode::XLINK_NS);
    }
    // Attributes from other namespaces, such as the editor's labels, fall through and are not
    // written, as their prefixes are not declared. The "xml" prefix is built into XML and needs no
    // declaration.
    for (const ArtXmlNode::Attribute& a : node.attributes) {
        if (a.ns.isEmpty())
            w.writeAttribute(a.name, a.value);
        else if (a.ns == ArtXmlNode::XLINK_NS)
            w.writeAttribute(QStringLiteral("xlink:") + a.name, a.value);
        else if (a.ns == ArtXmlNode::XML_NS)
            w.writeAttribute(QStringLiteral("xml:") + a.name, a.value);
    }
    for (const auto& child : node.children)
        writeNode(w, *child, false);
    w.writeEndElement();
}

} // namespace

// The new node has no parent set; code that inserts it into a tree has to link it, as parse() does
// for its own nodes.
std::unique_ptr<ArtXmlNode> ArtXmlNode::element(const QString& name) {
    auto n = std::make_unique<ArtXmlNode>();
    n->ns = SVG_NS;
    n->name = name;
    return n;
}

std::unique_ptr<ArtXmlNode> ArtXmlNode::textNode(const QString& text) {
    auto n = std::make_unique<ArtXmlNode>();
    n->_isText = true;
    n->text = text;
    return n;
}

// Builds the tree in one pass, with current pointing at the innermost open element. Comments and
// processing instructions are left out. On malformed input the partial tree is discarded and null
// is returned, with the reason in error if that is given.
std::unique_ptr<ArtXmlNode> ArtXmlNode::parse(const QByteArray& xml, QString* error) {
    QXmlStreamReader r(xml);
    std::unique_ptr<ArtXmlNode> root;
    ArtXmlNode* current = nullptr;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto node = std::make_unique<ArtXmlNode>();
            node->ns = r.namespaceUri().toString();
            node->name = r.name().toString();
            const QXmlStreamAttributes attrs = r.attributes();
            node->attributes.reserve(attrs.size());
            for (const QXmlStreamAttribute& a : attrs)
                node->attributes.push_back(
                    {a.namespaceUri().toString(), a.name().toString(), a.value().toString()});
            // Taken before the move, which leaves node empty; the raw pointer stays valid because
            // the tree now owns the element.
            ArtXmlNode* raw = node.get();
            if (current) {
                node->parent = current;
                current->children.push_back(std::move(node));
            } else if (!root) {
                root = std::move(node);
            }
            current = raw;
            break;
        }
        case QXmlStreamReader::EndElement:
            // Closing the root sets current to null, so character data after it is ignored.
            if (current)
                current = current->parent;
            break;
        case QXmlStreamReader::Characters:
            if (current) {
                auto t = textNode(r.text().toString());
                t->cdata = r.isCDATA();
                t->parent = current;
                current->children.push_back(std::move(t));
            }
            break;
        default:
            break;
        }
    }
    if (r.hasError() || !root) {
        if (error)
            *error = r.hasError()
                         ? QStringLiteral("line %1: %2").arg(r.lineNumber()).arg(r.errorString())
                         : QStringLiteral("no root element");
        return nullptr;
    }
    return root;
}

// Automatic formatting stays off, so no whitespace is added that could show up inside text
// elements.
QByteArray ArtXmlNode::writeSvg() const {
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    writeNode(w, *this, true);
    w.writeEndDocument();
    return out;
}

// Elements without a namespace count as SVG, so a document lacking the xmlns declaration still
// works and is written back with one.
bool ArtXmlNode::isSvgElement() const {
    return !_isText && (ns == SVG_NS || ns.isEmpty());
}

// Returns a null string when the attribute is absent; hasAttribute() tells that apart from one
// that is present but empty.
QString ArtXmlNode::attribute(const QString& ans, const QString& aname) const {
    for (const Attribute& a : attributes) {
        if (a.ns == ans && a.name == aname)
            return a.value;
    }
    return QString();
}

bool ArtXmlNode::hasAttribute(const QString& ans, const QString& aname) const {
    for (const Attribute& a : attributes) {
        if (a.ns == ans && a.name == aname)
            return true;
    }
    return false;
}

void ArtXmlNode::setAttribute(const QString& ans, const QString& aname, const QString& value) {
    for (Attribute& a : attributes) {
        if (a.ns == ans && a.name == aname) {
            a.value = value;
            return;
        }
    }
    attributes.push_back({ans, aname, value});
}

void ArtXmlNode::removeAttribute(const QString& ans, const QString& aname) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it) {
        if (it->ns == ans && it->name == aname) {
            attributes.erase(it);
            // Must leave the loop here, since erasing invalidates the iterator.
            return;
        }
    }
}

// A style declaration wins over the presentation attribute of the same name, as in CSS. Pass pname
// in lower case, because parseStyle() lowercases the names it is compared with.
QString ArtXmlNode::property(const QString& pname) const {
    const QList<Declaration> style = parseStyle(attribute(QString(), QStringLiteral("style")));
    for (const Declaration& d : style) {
        if (d.key == pname)
            return d.value;
    }
    return attribute(QString(), pname).trimmed();
}

// Clears both places property() reads, or the other one would show through. The style is rebuilt
// from its parsed form, so "Fill: red; stroke: blue" without stroke becomes "fill:red", and
// malformed items vanish. A style left with nothing is removed altogether.
void ArtXmlNode::removeProperty(const QString& pname) {
    removeAttribute(QString(), pname);
    if (!hasAttribute(QString(), QStringLiteral("style")))
        return;
    QStringList kept;
    const QList<Declaration> style = parseStyle(attribute(QString(), QStringLiteral("style")));
    for (const Declaration& d : style) {
        if (d.key != pname)
            kept.append(d.key + QLatin1Char(':') + d.value);
    }
    if (kept.isEmpty())
        removeAttribute(QString(), QStringLiteral("style"));
    else
        setAttribute(QString(), QStringLiteral("style"), kept.join(QLatin1Char(';')));
}

// Joins the text of all descendants in document order, so nested spans are included. Unlike
// writing, this also enters elements of foreign namespaces.
QString ArtXmlNode::textContent() const {
    if (_isText)
        return text;
    QString out;
    for (const auto& child : children)
        out += child->textContent();
    return out;
}
