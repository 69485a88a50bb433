#pragma once

#include "ui/ArtPart.h"
#include "ui/PageType.h"
#include "ui/VectorPage.h"

#include <QPointer>

class LineInput;
class Selector;

// Profile completion ("add_data"), drawn by `addData`: the heading `txt`, the e-mail block
// (`block_email`: title, input `txt` on `txt_bg`, separator), the sex block (`block_pol`
// with the selector `sel`), the birth date block (`block_bd` with day `sel1`, month `sel2`
// and year `sel3`) and the send button `btn`. Items the member already has are shown, locked
// and dimmed; the rest are checked in order on a tap, a missing or bad one pulses red, and
// the three go to the site (`add_data`) before the feed opens, whatever the site answers.
//
// A stored item counts as had only when it can be shown and sent as it is: an e-mail that
// passes the rule, a sex of 1 or 2, a date whose day, month and year fill the selectors (a
// year outside the offered ones is added to them). Anything else is left open for the
// member to give, so nobody is held on this page by a record the form cannot send. The back
// key does nothing here; the header is hidden and the page never enters the history.
class AddData : public VectorPage {
    Q_OBJECT
public:
    static constexpr int WORD_TITLE = 204;
    static constexpr int WORD_EMAIL = 199;
    static constexpr int WORD_SEX = 196;
    static constexpr int WORD_BIRTH_DATE = 200;
    static constexpr int WORD_MALE = 399;
    static constexpr int WORD_FEMALE = 400;
    static constexpr int WORD_CHOOSE = 422;
    static constexpr int WORD_DAY = 201;
    static constexpr int WORD_MONTH = 202;
    static constexpr int WORD_YEAR = 203;
    static constexpr int WORD_SEND = 54;
    // The year selector offers this many years before the current one, and the current one.
    static constexpr int YEARS_BACK = 80;
    static constexpr double LOCKED_OPACITY = 0.7;

    explicit AddData(QGraphicsItem* parent = nullptr);

    static PageType pageType();
    // Somewhere in `text`: letters a-z, digits, ".", "_" or "-", the at sign, letters a-z,
    // digits, "." or "-", a ".", and two to four letters a-z. Capitals are no letters here.
    static bool isEmail(const QString& text);
    // "YYYY-MM-DD" from the selectors' year value, month and day.
    static QString birthDate(const QString& year, int month, int day);

    // What a tap on the send button does: the checks, then add_data.
    void send();
    bool isSending() const { return _sending; }

    ArtPart* drawing() const { return _art; }
    LineInput* emailInput() const { return _email; }
    ArtPart* emailField() const { return _emailBg; }
    Selector* sexSelector() const { return _sex; }
    Selector* daySelector() const { return _day; }
    Selector* monthSelector() const { return _month; }
    Selector* yearSelector() const { return _year; }
    // Whether each item was taken from the member's record and locked.
    bool isEmailLocked() const { return _emailLocked; }
    bool isSexLocked() const { return _sexLocked; }
    bool isDateLocked() const { return _dateLocked; }

protected:
    void init() override;
    void rotate(const AppEvent& event = AppEvent()) override;

private:
    Selector* makeSelector(const QString& path);
    void fillFromRecord();
    double layoutBlock(const QString& block, double top, double w, double selScale);

    QPointer<ArtPart> _art;
    QPointer<ArtPart> _emailBg;
    LineInput* _email = nullptr;
    Selector* _sex = nullptr;
    Selector* _day = nullptr;
    Selector* _month = nullptr;
    Selector* _year = nullptr;
    bool _emailLocked = false;
    bool _sexLocked = false;
    bool _dateLocked = false;
    bool _sending = false;
};
