#pragma once

#include <QString>

// Counting and checking what members write, the same way wherever the site takes a text.
class TextRules {
public:
    // Characters as a reader counts them: a letter outside the basic plane is one, not two.
    static qsizetype characters(const QString& text);
    // Whether the text holds a blank (any white space) between other characters.
    static bool hasBlank(const QString& text);
    // Control characters but line breaks and tabs taken out.
    static QString withoutControls(const QString& text);
};
