#pragma once

#include "core/HtmlLimiter.h"

#include <QJsonObject>
#include <QString>

// One question record of the feeds (`questions`, `best`, `comment` and `vote` of get_q,
// `questions` of get_new_q), read once, defensively, into what a row shows. Needs nothing of
// the screen, so replies can be read (and tested) without a window.
//
// A missing field or one of the wrong type reads as empty text or 0; numbers may come as
// digit texts; ids beyond the range of an int read as 0. Nothing the row keeps is larger than
// it can show: the title and the answer are bounded HTML (textLimits()), the name and the
// date are cut with "…", and a date in the service's form or an avatar address that is longer
// than any real one is dropped.
class QuestionRecord {
public:
    // The most a row shows of one text (the question page shows it whole): characters, and
    // paragraphs or line breaks.
    static constexpr int MAX_TEXT_CHARS = 600;
    static constexpr int MAX_TEXT_LINES = 12;

    // How much of a title's or an answer's HTML is kept: twice what the row shows, so that the
    // row's own cut (which counts as the laid-out text does) always has the last word.
    static HtmlLimiter::Limits textLimits();

    static QuestionRecord read(const QJsonObject& record);

    int id = 0;
    int userId = 0;
    int answerId = 0; // `aid`, 0 when absent
    QString sqlDate;
    QString title; // HTML
    QString name;  // name, one space, surname
    QString avaAddress;
    QString dt;
    QString views;
    QString answers;
    QString answer; // HTML; empty for a poll
    bool poll = false;
};
