#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The question the member last tried to ask and that the site has not confirmed: the form
// keeps it here when it sends `new_q`, and drops it once a reply names the new question. A
// request that times out takes the member back and releases the form; the next form starts
// from the draft, so nothing typed is lost. Kept in memory for the run only, like everything
// the client holds.
class QuestionDraft {
public:
    struct Content {
        QString title;
        QString text;
        // The options' texts as typed, one per row, blank ones included.
        QStringList options;
        QString key;
        QVariantList photoId;
    };

    static bool has() { return _has; }
    static const Content& content() { return _content; }
    static void keep(const Content& content) {
        _content = content;
        _has = true;
    }
    static void clear() {
        _content = {};
        _has = false;
    }

private:
    static inline bool _has = false;
    static inline Content _content;
};
