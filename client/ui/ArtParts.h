#pragma once

#include <QList>
#include <QString>

// The parts that code asks of each drawing, in one table, so that renaming a part in a
// drawing fails a test instead of a screen. Code that starts using a part adds its row here.
class ArtParts {
public:
    enum Kind {
        Drawing, // the drawing itself must load and show something (path is "")
        Vector,  // an ArtPart
        Text,    // a TextBox
    };
    struct Ref {
        QString drawing;
        QString path;
        Kind kind;
    };

    static const QList<Ref>& required();
};
