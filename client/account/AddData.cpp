#include "AddData.h"

#include "api/Api.h"
#include "core/AppEvent.h"
#include "core/AppInfo.h"
#include "core/Const.h"
#include "core/DeviceInfo.h"
#include "core/EventDispatcher.h"
#include "core/Json.h"
#include "ui/ArtLoader.h"
#include "ui/Effects.h"
#include "ui/LineInput.h"
#include "ui/LoaderCircle.h"
#include "ui/Selector.h"
#include "ui/TapTarget.h"
#include "ui/TextBox.h"

#include <QDate>
#include <QRegularExpression>

namespace {
// Room between the rows of a block and between the blocks.
constexpr double kGap = 2 * AppInfo::SAFE_ZONE;
} // namespace

bool AddData::isEmail(const QString& text) {
    // Not anchored: the stretch may stand anywhere in the text.
    static const QRegularExpression rule(QStringLiteral("[a-z0-9._-]+@[a-z0-9.-]+\\.[a-z]{2,4}"));
    return rule.match(text).hasMatch();
}

QString AddData::birthDate(const QString& year, int month, int day) {
    return year + QLatin1Char('-') + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')) +
           QLatin1Char('-') + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
}

AddData::AddData(QGraphicsItem* parent) : VectorPage(parent) {
    setElementName(Const::PAGE_ADD_DATA);
    _art = ArtLoader::load(QStringLiteral("addData"), this);
    _art->setText(QStringLiteral("txt"), AppInfo::word(WORD_TITLE));
    _art->setText(QStringLiteral("block_email/txt_ttl"), AppInfo::word(WORD_EMAIL));
    _art->setText(QStringLiteral("block_pol/txt_ttl"), AppInfo::word(WORD_SEX));
    _art->setText(QStringLiteral("block_bd/txt_ttl"), AppInfo::word(WORD_BIRTH_DATE));
    _art->setText(QStringLiteral("btn/txt"), AppInfo::word(WORD_SEND));
    _emailBg = _art->part(QStringLiteral("block_email/txt_bg"));
    if (TextBox* box = _art->text(QStringLiteral("block_email/txt"))) {
        box->setText(QString());
        _email = new LineInput(box);
        connect(_email, &LineInput::submitted, this, &AddData::send);
    }

    _sex = makeSelector(QStringLiteral("block_pol/sel"));
    _sex->setTextArray({AppInfo::word(WORD_MALE), AppInfo::word(WORD_FEMALE)});
    _sex->setPlaceHolder(AppInfo::word(WORD_CHOOSE));
    _day = makeSelector(QStringLiteral("block_bd/sel1"));
    _day->digValue(1, 31);
    _day->setPlaceHolder(AppInfo::word(WORD_DAY));
    _month = makeSelector(QStringLiteral("block_bd/sel2"));
    _month->digValue(1, 12);
    _month->setPlaceHolder(AppInfo::word(WORD_MONTH));
    // From the device's clock as the page opens.
    const int thisYear = QDate::currentDate().year();
    _year = makeSelector(QStringLiteral("block_bd/sel3"));
    _year->digValue(thisYear - YEARS_BACK, thisYear);
    _year->setPlaceHolder(AppInfo::word(WORD_YEAR));

    fillFromRecord();

    if (TapTarget* tap = TapTarget::cover(_art->part(QStringLiteral("btn"))))
        connect(tap, &TapTarget::tapped, this, &AddData::send);
}

PageType AddData::pageType() {
    PageType type;
    type.name = Const::PAGE_ADD_DATA;
    type.create = [] { return new AddData; };
    type.header = PageType::Header::Hidden;
    type.entersHistory = false;
    return type;
}

Selector* AddData::makeSelector(const QString& path) {
    // The drawing marks the selector's place and size; the control is drawn by its own.
    ArtPart* place = _art->part(path);
    return new Selector(place ? place : _art.data());
}

void AddData::fillFromRecord() {
    const QJsonObject& user = AppInfo::user();
    auto dim = [this](const char* block) {
        if (ArtPart* part = _art->part(QLatin1String(block)))
            part->setOpacity(LOCKED_OPACITY);
    };
    const QString email = Json::toText(user.value(QStringLiteral("email")));
    if (_email) {
        TextBox* box = _email->textBox();
        if (!email.isEmpty() && isEmail(email)) {
            _emailLocked = true;
            box->setText(email);
            box->setTextInteractionFlags(Qt::NoTextInteraction);
            box->setFlag(QGraphicsItem::ItemIsFocusable, false);
        } else {
            box->setText(email.isEmpty() ? DeviceInfo::email : email);
        }
    }
    if (_emailLocked)
        dim("block_email");

    const qint64 sex = Json::toInt(user.value(QStringLiteral("sex")), 0);
    if (sex == 1 || sex == 2) {
        _sexLocked = true;
        _sex->disabled();
        _sex->setIndex(int(sex));
        dim("block_pol");
    }

    const QString bd = Json::toText(user.value(QStringLiteral("bd")), QStringLiteral("0000-00-00"));
    static const QRegularExpression date(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const QRegularExpressionMatch m = date.match(bd);
    const int day = m.hasMatch() ? m.captured(3).toInt() : 0;
    const int month = m.hasMatch() ? m.captured(2).toInt() : 0;
    const int year = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (bd != QLatin1String("0000-00-00") && day >= 1 && day <= 31 && month >= 1 && month <= 12 &&
        year >= 1) {
        const QStringList years = _year->values();
        const int first = years.isEmpty() ? year : years.first().toInt();
        const int last = years.isEmpty() ? year : years.last().toInt();
        if (year < first || year > last)
            _year->digValue(qMin(first, year), qMax(last, year));
        _dateLocked = true;
        for (Selector* s : {_day, _month, _year})
            s->disabled();
        _day->setIndex(day);
        _month->setIndex(month);
        _year->setValue(QString::number(year));
        dim("block_bd");
    }
}

void AddData::init() {
    VectorPage::init();
    _progress->hide();
}

void AddData::send() {
    if (_sending)
        return;
    const QString email = _email ? _email->text().trimmed() : QString();
    if (email.isEmpty() || !isEmail(email)) {
        Effects::pulseRed(_emailBg);
        return;
    }
    if (_sex->index() == 0) {
        _sex->highlight();
        return;
    }
    if (_day->index() == 0 || _month->index() == 0 || _year->index() == 0) {
        for (Selector* s : {_day, _month, _year})
            s->highlight();
        return;
    }
    _sending = true;
    if (_progress)
        _progress->show();
    Api::send(
        Api::METHOD_ADD_DATA,
        {{QStringLiteral("email"), email},
         {QStringLiteral("pol"), _sex->index()},
         {QStringLiteral("bd"), birthDate(_year->value(), _month->index(), _day->index())}},
        [](const QJsonObject&) {
            // Whatever the site answers, the member goes on to the feed.
            if (EventDispatcher* stage = AppInfo::stage())
                stage->dispatchEvent(
                    AppEvent(AppEvent::CHANGE_PAGE, {{QStringLiteral("page"), Const::PAGE_MAIN}}));
        },
        this);
}

double AddData::layoutBlock(const QString& name, double top, double w, double k) {
    ArtPart* block = _art->part(name);
    if (!block)
        return 0;
    block->setPos(0, top);
    ArtPart* line = block->part(QStringLiteral("line"));
    const double margin = line ? line->x() + line->contentRect().left() : 30;
    const bool portrait = DeviceInfo::isPortrait();
    double bottom = 0;
    auto selPart = [block](const QString& path) { return block->part(path); };
    if (name == QLatin1String("block_email")) {
        // As drawn: the title over the input.
        if (_emailBg)
            bottom = _emailBg->mapRectToParent(_emailBg->contentRect()).bottom();
    } else if (name == QLatin1String("block_pol")) {
        if (ArtPart* sel = selPart(QStringLiteral("sel"))) {
            sel->setScaleXY(k, k);
            const double sw = sel->width();
            sel->setPos(portrait ? w - margin - sw : (w - sw) / 2, 0);
            bottom = sel->height();
            if (TextBox* title = block->text(QStringLiteral("txt_ttl")))
                title->setY((bottom - title->boundingRect().height()) / 2);
        }
    } else {
        const TextBox* title = block->text(QStringLiteral("txt_ttl"));
        const double first = title ? title->y() + title->boundingRect().height() + kGap / 2 : 0;
        const QStringList sels = {QStringLiteral("sel1"), QStringLiteral("sel2"),
                                  QStringLiteral("sel3")};
        for (int i = 0; i < sels.size(); ++i) {
            ArtPart* sel = selPart(sels.at(i));
            if (!sel)
                continue;
            sel->setScaleXY(k, k);
            const double sw = sel->width();
            const double sh = sel->height();
            if (portrait) {
                sel->setPos((w - sw) / 2, first + i * (sh + kGap));
            } else {
                const double xs[] = {margin, (w - sw) / 2, w - margin - sw};
                sel->setPos(xs[i], first);
            }
            bottom = qMax(bottom, sel->y() + sh);
        }
    }
    if (line) {
        // The separator spans the width less the block's margins.
        line->setScaleXY(1, 1);
        line->setWidth(w - 2 * margin);
        line->setY(bottom + kGap - line->contentRect().top());
        bottom = line->mapRectToParent(line->contentRect()).bottom();
    }
    return bottom;
}

void AddData::rotate(const AppEvent& event) {
    VectorPage::rotate(event);
    if (!_art)
        return;
    const double w = DeviceInfo::screenWidthVector();
    const double h = DeviceInfo::screenHeightVector();
    if (ArtPart* bg = _art->part(QStringLiteral("bg")))
        bg->setSize(w, h);
    double margin = 30;
    if (ArtPart* line = _art->part(QStringLiteral("block_email/line")))
        margin = line->x() + line->contentRect().left();
    double y = kGap;
    if (TextBox* heading = _art->text(QStringLiteral("txt"))) {
        heading->setWrapWidth(w - 2 * margin);
        heading->setX(margin);
        y = heading->y() + heading->boundingRect().height() + kGap;
    }
    // Side by side in landscape the three date selectors share the width.
    const double selWidth = _day ? _day->boundingRect().width() : 480;
    const double k =
        DeviceInfo::isPortrait() ? 1.0 : qMin(1.0, (w - 2 * margin - 2 * kGap) / (3 * selWidth));
    for (const QString& block :
         {QStringLiteral("block_email"), QStringLiteral("block_pol"), QStringLiteral("block_bd")})
        y += layoutBlock(block, y, w, k) + kGap;
    if (ArtPart* btn = _art->part(QStringLiteral("btn"))) {
        // Twice SAFE_ZONE below the date block, which the loop has already added.
        const QRectF drawn = btn->mapRectToParent(btn->contentRect()).translated(-btn->pos());
        btn->setPos(w / 2 - drawn.center().x(), y - drawn.top());
    }
}
