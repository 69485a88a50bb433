#include "ArtParts.h"

const QList<ArtParts::Ref>& ArtParts::required() {
    static const QList<Ref> table{
        // The progress circle: a backdrop and the circle whose bar turns.
        {QStringLiteral("loaderCircle"), QStringLiteral("bg"), Vector},
        {QStringLiteral("loaderCircle"), QStringLiteral("circle"), Vector},
        {QStringLiteral("loaderCircle"), QStringLiteral("circle/bar"), Vector},
        // The scroll thumb is used whole, drawn centred on its origin.
        {QStringLiteral("scrollBar"), QString(), Drawing},
        // The start screen.
        {QStringLiteral("preloader"), QStringLiteral("bg"), Vector},
        {QStringLiteral("preloader"), QStringLiteral("logo"), Vector},
        {QStringLiteral("preloader"), QStringLiteral("txt_site"), Text},
        // The spin selector.
        {QStringLiteral("selector"), QStringLiteral("btnLeft"), Vector},
        {QStringLiteral("selector"), QStringLiteral("btnRight"), Vector},
        {QStringLiteral("selector"), QStringLiteral("txt_bg"), Vector},
        {QStringLiteral("selector"), QStringLiteral("place_holder"), Text},
        {QStringLiteral("selector"), QStringLiteral("txt"), Text},
        // A labelled button.
        {QStringLiteral("button"), QStringLiteral("bg"), Vector},
        {QStringLiteral("button"), QStringLiteral("txt"), Text},
    };
    return table;
}
