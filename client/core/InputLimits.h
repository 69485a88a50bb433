#pragma once

#include <QString>

// How much of a text from the service the client takes. Everything the service sends is read
// through these before it is stored or laid out, so that no field, however long, costs more
// than a few milliseconds or a few megabytes: a 10 MB name would otherwise be measured glyph
// by glyph for every copy of its row.
//
// Shown texts are cut (their beginning stays, "…" marks the cut); values the client sends
// back or fetches (dates in the service's form, addresses) are dropped when too long, since a
// cut one would only be wrong.
class InputLimits {
public:
    // A member's name or surname: room for any real one.
    static constexpr int MAX_NAME_CHARS = 100;
    // A date as shown ("24.12.2026 02:09" in every language's form).
    static constexpr int MAX_DATE_CHARS = 40;
    // A date in the service's form, sent back as it came ("2026-12-24 02:09:05").
    static constexpr int MAX_SQL_DATE_CHARS = 64;
    // A picture's or a login page's address; the longest the site builds is well under 200.
    static constexpr int MAX_ADDRESS_CHARS = 2048;
    // Any other text of a member record (e-mail, birth date, status, ...).
    static constexpr int MAX_FIELD_CHARS = 1000;

    // The dictionary: one text (the longest the site has is 70 characters), the languages of
    // one word (the client knows five), the code of a language, and the words of one reply
    // (the client asks for about a hundred; the site takes at most 1000 ids).
    static constexpr int MAX_WORD_CHARS = 1000;
    static constexpr int MAX_WORD_LANGUAGES = 16;
    static constexpr int MAX_LANG_CODE_CHARS = 16;
    static constexpr int MAX_WORDS = 2000;

    // Smiles: records of one start-up reply (each is a picture to fetch and a symbol to look
    // for in every text), and the symbol a member types for one.
    static constexpr int MAX_SMILES = 200;
    static constexpr int MAX_SMILE_SYMBOL_CHARS = 32;
    // Records kept of the server constants and of the social login addresses.
    static constexpr int MAX_RECORD_FIELDS = 64;

    // `text` whole when it has at most `maxChars` characters; else its first `maxChars`
    // followed by "…" (a letter outside the basic plane is never split).
    static QString cut(const QString& text, int maxChars);
    // `text` whole when it has at most `maxChars` characters; else empty.
    static QString within(const QString& text, int maxChars);
};
