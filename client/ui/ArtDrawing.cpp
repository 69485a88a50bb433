/*
 * Turns an SVG file into a tree of parts that can be placed, hidden and animated one by one, while
 * Qt SVG still draws the shapes. The XML is parsed first; the builder then walks it, making a node
 * for each labelled element and for each run of unlabelled shapes between them, and rewrites the
 * XML as it goes so that each piece to be drawn has an id of its own. The rewritten XML is handed
 * to the renderer, which is asked last for the bounds of each piece. Text parts take another path:
 * their content and format are read out of the XML into the node.
 */
#include "ArtDrawing.h"

#include "ArtXmlNode.h"

#include <QHash>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QtMath>

// The width, spin and fps attributes are looked up under this namespace; in a drawing that
// declares another one they count as absent and take their defaults.
const QString ArtDrawing::VPM_NS = QStringLiteral("urn:vopramo:art");

namespace {

using Node = ArtDrawing::Node;
using XmlPtr = std::unique_ptr<ArtXmlNode>;

// Elements that draw and can be drawn on their own by id. Everything else (defs, style,
// gradients, metadata, ...) stays where it is for the references into it.
bool isDrawable(const ArtXmlNode& n) {
    static const QSet<QString> names{
        QStringLiteral("g"),        QStringLiteral("path"),    QStringLiteral("rect"),
        QStringLiteral("circle"),   QStringLiteral("ellipse"), QStringLiteral("line"),
        QStringLiteral("polyline"), QStringLiteral("polygon"), QStringLiteral("text"),
        QStringLiteral("image"),    QStringLiteral("use"),     QStringLiteral("switch"),
        QStringLiteral("textArea")};
    return n.isSvgElement() && names.contains(n.name);
}

bool isGroup(const ArtXmlNode& n) {
    return n.isSvgElement() && n.name == QLatin1String("g");
}

// A part's name. Inkscape layers carry labels too ("Layer 1"), but they are an editing aid,
// not parts: their content belongs to the layer's parent.
QString labelOf(const ArtXmlNode& n) {
    if (!isDrawable(n))
        return QString();
    if (n.attribute(ArtXmlNode::INKSCAPE_NS, QStringLiteral("groupmode")) == QLatin1String("layer"))
        return QString();
    // A label of blanks alone trims to nothing and leaves the element unnamed.
    return n.attribute(ArtXmlNode::INKSCAPE_NS, QStringLiteral("label")).trimmed();
}

// Searches through groups only. A layer has no name here but is still a group, so labels inside it
// are found. The answer decides whether a group is taken apart or drawn whole.
bool hasNamedDescendant(const ArtXmlNode& n) {
    for (const auto& c : n.children) {
        if (!labelOf(*c).isEmpty() || (isGroup(*c) && hasNamedDescendant(*c)))
            return true;
    }
    return false;
}

// SVG lets numbers run together, so a sign or a second point also starts a new one: "10-5" gives
// 10 and -5, and "1.5.5" gives 1.5 and 0.5. Units and separators are passed over.
QList<double> numbers(const QString& text) {
    static const QRegularExpression re(
        QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    QList<double> out;
    auto it = re.globalMatch(text);
    while (it.hasNext())
        out.append(it.next().captured(0).toDouble());
    return out;
}

double firstNumber(const QString& text, double fallback) {
    const QList<double> n = numbers(text);
    return n.isEmpty() ? fallback : n.first();
}

// An SVG transform list as one matrix. QTransform maps row vectors, so "A B" (B applied
// first) becomes B * A.
QTransform parseTransform(const QString& text) {
    static const QRegularExpression re(QStringLiteral("([a-zA-Z]+)\\s*\\(([^)]*)\\)"));
    QTransform result;
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString kind = m.captured(1);
        const QList<double> a = numbers(m.captured(2));
        QTransform t;
        if (kind == QLatin1String("matrix") && a.size() == 6) {
            t = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
        } else if (kind == QLatin1String("translate") && !a.isEmpty()) {
            t = QTransform::fromTranslate(a[0], a.size() > 1 ? a[1] : 0.0);
        } else if (kind == QLatin1String("scale") && !a.isEmpty()) {
            t = QTransform::fromScale(a[0], a.size() > 1 ? a[1] : a[0]);
        } else if (kind == QLatin1String("rotate") && !a.isEmpty()) {
            // With a centre given, the point is moved so that the centre lies at the origin,
            // turned, and moved back.
            if (a.size() >= 3)
                t = QTransform::fromTranslate(-a[1], -a[2]) * QTransform().rotate(a[0]) *
                    QTransform::fromTranslate(a[1], a[2]);
            else
                t = QTransform().rotate(a[0]);
        } else if (kind == QLatin1String("skewX") && !a.isEmpty()) {
            t = QTransform(1, 0, qTan(qDegreesToRadians(a[0])), 1, 0, 0);
        } else if (kind == QLatin1String("skewY") && !a.isEmpty()) {
            t = QTransform(1, qTan(qDegreesToRadians(a[0])), 0, 1, 0, 0);
        }
        // Each later entry goes in front and so acts on the point first: under "translate(10)
        // scale(2)", x = 1 becomes 2 and then 12. An unknown kind or an unfit number of values
        // left t as the identity, which changes nothing here.
        result = t * result;
    }
    return result;
}

bool isHiddenHere(const ArtXmlNode& n) {
    const QString display = n.property(QStringLiteral("display"));
    const QString visibility = n.property(QStringLiteral("visibility"));
    return display == QLatin1String("none") || visibility == QLatin1String("hidden") ||
           visibility == QLatin1String("collapse");
}

// A property as the text inherits it: from the innermost first line up to the root.
QString inherited(const std::vector<const ArtXmlNode*>& chain, const QString& name) {
    // An explicit "inherit" counts as unset and sends the search outward. An empty result means
    // that no element of the chain sets the property, and the parsers then supply their defaults.
    for (const ArtXmlNode* n : chain) {
        const QString v = n->property(name);
        if (!v.isEmpty() && v != QLatin1String("inherit"))
            return v;
    }
    return QString();
}

QColor parseColor(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QColor(Qt::black);
    if (t == QLatin1String("none") || t == QLatin1String("transparent"))
        return QColor(Qt::transparent);
    if (t.startsWith(QLatin1String("rgb"))) {
        const QList<double> n = numbers(t);
        if (n.size() >= 3) {
            const bool percent = t.contains(QLatin1Char('%'));
            auto channel = [percent](double v) {
                // Percentages scale by 2.55, so 20% becomes 51; values outside the range are held
                // at 0 or 255.
                return qBound(0, qRound(percent ? v * 2.55 : v), 255);
            };
            return QColor(channel(n[0]), channel(n[1]), channel(n[2]));
        }
    }
    const QColor c = QColor::fromString(t);
    // A paint that is no plain colour, such as a reference to a gradient, ends up black, because a
    // text format holds a single colour.
    return c.isValid() ? c : QColor(Qt::black);
}

double parseFontSize(const QString& text) {
    // A missing size, or one not above zero, becomes 16. Points are converted at 4/3, so 12pt is
    // 16; em and % are taken of 16 rather than of the parent's size, so 2em is 32.
    const double v = firstNumber(text, -1);
    if (v <= 0)
        return 16;
    if (text.endsWith(QLatin1String("pt")))
        return v * 4.0 / 3.0;
    if (text.endsWith(QLatin1String("em")))
        return v * 16;
    if (text.endsWith(QLatin1Char('%')))
        return v * 16 / 100;
    return v;
}

QString parseFamily(const QString& text, const QString& weight) {
    QString family = text.section(QLatin1Char(','), 0, 0).trimmed();
    family.remove(QLatin1Char('\'')).remove(QLatin1Char('"'));
    if (family.isEmpty())
        family = QStringLiteral("Myriad Pro");
    // A weight word without a number, such as "bold", counts as 400 and is not light, while "300"
    // is. The weight has an effect only on Myriad Pro, whose light cut is a family of its own;
    // other families keep their name.
    const bool light = weight == QLatin1String("lighter") || weight == QLatin1String("light") ||
                       (firstNumber(weight, 400) <= 300 && !weight.isEmpty());
    if (light && family == QLatin1String("Myriad Pro"))
        family = QStringLiteral("Myriad Pro Light");
    return family;
}

const ArtXmlNode* firstChildElement(const ArtXmlNode& n, const QString& name) {
    for (const auto& c : n.children) {
        if (c->isSvgElement() && c->name == name)
            return c.get();
    }
    return nullptr;
}

QString cleanLine(const QString& text, bool preserve) {
    if (!preserve)
        return text.simplified();
    QString t = text;
    t.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    return t;
}

ArtDrawing::TextFormat readText(const ArtXmlNode& text) {
    std::vector<const ArtXmlNode*> chain;
    // Follows the first tspan at each level and puts each deeper one in front, so the chain runs
    // from the innermost tspan out to the root. The whole text gets one format, that of its first
    // span.
    for (const ArtXmlNode* span = firstChildElement(text, QStringLiteral("tspan")); span;
         span = firstChildElement(*span, QStringLiteral("tspan")))
        chain.insert(chain.begin(), span);
    for (const ArtXmlNode* n = &text; n; n = n->parent)
        chain.push_back(n);

    ArtDrawing::TextFormat f;
    f.family = parseFamily(inherited(chain, QStringLiteral("font-family")),
                           inherited(chain, QStringLiteral("font-weight")));
    f.size = parseFontSize(inherited(chain, QStringLiteral("font-size")));
    f.color = parseColor(inherited(chain, QStringLiteral("fill")));
    const double fillOpacity = firstNumber(inherited(chain, QStringLiteral("fill-opacity")), 1);
    // The colour may already be transparent, as with a fill of "none", so the fill's opacity is
    // multiplied into its alpha instead of replacing it.
    f.color.setAlphaF(float(qBound(0.0, f.color.alphaF() * fillOpacity, 1.0)));
    const QString anchor = inherited(chain, QStringLiteral("text-anchor"));
    if (anchor == QLatin1String("middle"))
        f.align = Qt::AlignHCenter;
    else if (anchor == QLatin1String("end"))
        f.align = Qt::AlignRight;
    // -1 stands for a text without a width of its own.
    f.width = firstNumber(text.attribute(ArtDrawing::VPM_NS, QStringLiteral("width")), -1);

    const ArtXmlNode* first = firstChildElement(text, QStringLiteral("tspan"));
    // The text's own coordinate wins; the first tspan is asked only when the text has none. From a
    // list with a position for each glyph, only the first number counts.
    auto coordinate = [&](const QString& axis) {
        const QString own = text.attribute(QString(), axis);
        if (!own.isEmpty() || !first)
            return firstNumber(own, 0);
        return firstNumber(first->attribute(QString(), axis), 0);
    };
    f.anchor = QPointF(coordinate(QStringLiteral("x")), coordinate(QStringLiteral("y")));

    bool preserve = false;
    // The nearest element that sets xml:space decides, even when it sets "default" inside a parent
    // that preserves.
    for (const ArtXmlNode* n = &text; n; n = n->parent) {
        const QString space = n->attribute(ArtXmlNode::XML_NS, QStringLiteral("space"));
        if (!space.isEmpty()) {
            preserve = space == QLatin1String("preserve");
            break;
        }
    }
    // Inkscape writes each line as a tspan of role "line"; anything else is one line.
    QStringList lines;
    bool lineSpans = false;
    for (const auto& c : text.children) {
        if (c->isSvgElement() && c->name == QLatin1String("tspan") &&
            c->attribute(ArtXmlNode::SODIPODI_NS, QStringLiteral("role")) ==
                QLatin1String("line")) {
            lineSpans = true;
            lines.append(cleanLine(c->textContent(), preserve));
        }
    }
    // Once there is a line span, only line spans make up the content, and an empty one stays as an
    // empty line. Otherwise all the text is joined into one line.
    f.content = lineSpans ? lines.join(QLatin1Char('\n')) : cleanLine(text.textContent(), preserve);
    return f;
}

class Builder {
public:
    // The ids of the whole file, definitions included, are counted before anything is rewritten,
    // because ensureId relies on complete counts.
    explicit Builder(ArtXmlNode& root) { collectIds(root); }

    // Turns the children of `xml` into nodes under `part`. `acc` maps `xml`'s coordinates
    // to `part`'s; `hidden` says an unnamed group on the way is hidden.
    void children(ArtXmlNode& xml, Node& part, const QTransform& acc, bool hidden) {
        // Unnamed shapes gather in run until something else interrupts them, and then become one
        // piece; kept collects the rewritten child list. Two paths, a part "bg" and another path
        // give three nodes: a group of the two paths, "bg", and the last path. The order of the
        // nodes stays that of the document, which is the painting order in SVG.
        std::vector<XmlPtr> kept;
        std::vector<XmlPtr> run;
        auto flush = [&]() {
            if (run.empty())
                return;
            XmlPtr piece;
            if (run.size() == 1) {
                piece = std::move(run.front());
            } else {
                piece = ArtXmlNode::element(QStringLiteral("g"));
                for (XmlPtr& r : run) {
                    // The parent link must lead through the new group, since lookups of inherited
                    // values climb by it.
                    r->parent = piece.get();
                    piece->children.push_back(std::move(r));
                }
            }
            piece->parent = &xml;
            // A hidden piece gets no node but stays in the XML, where a reference may still lead
            // to it.
            if (!hidden) {
                Node chunk;
                chunk.elementId = ensureId(*piece);
                chunk.matrix = acc;
                part.children.push_back(std::move(chunk));
            }
            kept.push_back(std::move(piece));
            run.clear();
        };

        // Moving children out leaves empty pointers in xml.children until kept replaces it after
        // the loop, so nothing called from here may walk the children of xml.
        for (XmlPtr& child : xml.children) {
            // Whitespace between elements means nothing inside a container.
            if (child->isText())
                continue;
            const QString label = labelOf(*child);
            if (!label.isEmpty()) {
                flush();
                named(*child, label, part, acc, hidden);
                kept.push_back(std::move(child));
            } else if (isGroup(*child) && hasNamedDescendant(*child)) {
                flush();
                // The group itself gets no node, so its transform and hidden state travel down to
                // the pieces inside. In own * acc the group's transform acts first, then the way
                // up to the part.
                const QTransform own =
                    parseTransform(child->attribute(QString(), QStringLiteral("transform")));
                children(*child, part, own * acc, hidden || isHiddenHere(*child));
                kept.push_back(std::move(child));
            } else if (isDrawable(*child)) {
                run.push_back(std::move(child));
            } else {
                // Definitions and the like end the run, so they keep their place among their
                // siblings and are not drawn into a piece.
                flush();
                kept.push_back(std::move(child));
            }
        }
        flush();
        xml.children = std::move(kept);
    }

private:
    void named(ArtXmlNode& xml, const QString& label, Node& part, const QTransform& acc,
               bool hidden) {
        Node n;
        n.label = label;
        // The part's own transform, visibility and opacity move onto the item, where code
        // can change them; the renderer draws the element in its own coordinates.
        n.matrix = parseTransform(xml.attribute(QString(), QStringLiteral("transform"))) * acc;
        xml.removeAttribute(QString(), QStringLiteral("transform"));
        n.hidden = hidden || isHiddenHere(xml);
        xml.removeProperty(QStringLiteral("display"));
        xml.removeProperty(QStringLiteral("visibility"));
        n.opacity = qBound(0.0, firstNumber(xml.property(QStringLiteral("opacity")), 1), 1.0);
        xml.removeProperty(QStringLiteral("opacity"));
        n.spinMs = int(firstNumber(xml.attribute(ArtDrawing::VPM_NS, QStringLiteral("spin")), 0));
        n.fps = qMax(0.0, firstNumber(xml.attribute(ArtDrawing::VPM_NS, QStringLiteral("fps")), 0));

        if (xml.name == QLatin1String("text")) {
            // A text gets no element id, so measure leaves its bounds alone.
            n.isText = true;
            n.text = readText(xml);
        } else if (isGroup(xml) && hasNamedDescendant(xml)) {
            // This node already carries the matrix and the hidden state, so its children start
            // from the identity and as visible; passing acc on would apply it twice.
            children(xml, n, QTransform(), false);
        } else {
            n.elementId = ensureId(xml);
        }
        part.children.push_back(std::move(n));
    }

    void collectIds(const ArtXmlNode& n) {
        if (!n.isElement())
            return;
        const QString id = n.attribute(QString(), QStringLiteral("id"));
        if (!id.isEmpty())
            _idCount[id] += 1;
        for (const auto& c : n.children)
            collectIds(*c);
    }

    // Every piece the renderer draws needs an id of its own. Inkscape keeps ids unique, but
    // hand-made or merged files may repeat one, and then the renderer would draw whichever
    // it found first; such pieces get a fresh id.
    QString ensureId(ArtXmlNode& n) {
        QString id = n.attribute(QString(), QStringLiteral("id"));
        // The count of a repeated id is not lowered when one holder is renamed, so each holder
        // that comes through here gets a fresh id. The loop skips numbers whose id the file
        // already uses.
        if (!id.isEmpty() && _idCount.value(id) == 1)
            return id;
        do {
            id = QStringLiteral("vpm-part-%1").arg(++_next);
        } while (_idCount.contains(id));
        _idCount[id] = 1;
        n.setAttribute(QString(), QStringLiteral("id"), id);
        return id;
    }

    QHash<QString, int> _idCount;
    int _next = 0;
};

// Bounds can be asked for only after the renderer has loaded the rewritten XML. An id it does not
// know is cleared, which leaves the node without an element to draw; its children are measured all
// the same.
void measure(Node& n, const QSvgRenderer& renderer) {
    if (!n.elementId.isEmpty()) {
        if (renderer.elementExists(n.elementId))
            n.bounds = renderer.boundsOnElement(n.elementId);
        else
            n.elementId.clear();
    }
    for (Node& c : n.children)
        measure(c, renderer);
}

} // namespace

ArtDrawing::~ArtDrawing() = default;

// Returns an object even on failure: it then has no parts, is not marked valid, and holds the
// reason in _error, so callers need no null check but must look at the state.
std::shared_ptr<ArtDrawing> ArtDrawing::parse(const QByteArray& svg, const QString& name) {
    std::shared_ptr<ArtDrawing> d(new ArtDrawing);
    d->_name = name;
    d->_root.label = name;
    QString error;
    XmlPtr xml = ArtXmlNode::parse(svg, &error);
    if (!xml) {
        d->_error = error;
        return d;
    }
    if (!xml->isSvgElement() || xml->name != QLatin1String("svg")) {
        d->_error = QStringLiteral("the root element is not <svg>");
        return d;
    }
    Builder builder(*xml);
    builder.children(*xml, d->_root, QTransform(), false);
    // Written only after the builder has finished, as the renderer must see the fresh ids and the
    // new groups, and must no longer see the attributes that moved onto the nodes.
    d->_processed = xml->writeSvg();
    d->_renderer = std::make_unique<QSvgRenderer>(d->_processed);
    if (!d->_renderer->isValid()) {
        d->_error = QStringLiteral("Qt SVG cannot read it");
        // The tree was built before Qt SVG refused the data, so it is dropped and only the name is
        // put back.
        d->_root = Node();
        d->_root.label = name;
        return d;
    }
    measure(d->_root, *d->_renderer);
    d->_valid = true;
    return d;
}

// True the first time a key is asked about on this drawing and false from then on. The question
// itself records the key, so ask only when the report will really be made.
bool ArtDrawing::firstReport(const QString& key) const {
    if (_reported.contains(key))
        return false;
    _reported.insert(key);
    return true;
}
