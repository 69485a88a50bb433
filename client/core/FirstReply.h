#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

// The start-up reply (`first`), read once, defensively, into what the shell stores: the
// member, the language to take, the server constants, the social login addresses, the smiles
// and the dictionary. Needs nothing of the screen.
//
// Every part is bounded (InputLimits): the member record as UserRecord reads it; a language
// code longer than MAX_LANG_CODE_CHARS is none; constants and login addresses keep at most
// MAX_RECORD_FIELDS fields, addresses only within MAX_ADDRESS_CHARS; at most MAX_SMILES smiles,
// leaving out those whose symbol or path is longer than any real one; at most MAX_WORDS
// dictionary words, each with at most MAX_WORD_LANGUAGES texts cut to MAX_WORD_CHARS. What is
// left out is counted, for the debug trace.
class FirstReply {
public:
    static FirstReply read(const QJsonObject& reply);

    QJsonObject user;
    // The member's id; 0 when no member is linked to the device.
    int userId = 0;
    // The language to take: the reply's own for a device linked to no member, else the
    // member's; empty when it is missing or malformed (the language in force stays).
    QString lang;
    QJsonObject cnst;
    QJsonObject soc;
    QJsonArray smile;
    // Word id and its texts by language code, in the reply's order.
    QList<QPair<int, QJsonObject>> words;
    int ignoredSmiles = 0;
    int ignoredWords = 0;
};
