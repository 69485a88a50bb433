#pragma once

#include <QString>

// The form in which question titles and texts are searched: folded to one case by Unicode's
// rules in the site itself, so that "АННА" finds "Анна" (SQLite's LIKE folds ASCII only,
// PostgreSQL's none) and both databases match the same rows. Stored beside the text and
// compared with a folded pattern.
class SearchText {
public:
    static QString key(const QString& text) {
        return text.normalized(QString::NormalizationForm_C).toCaseFolded();
    }
};
