/*
 * Turns the parameters of a feed request into a FeedRequest: which kind of feed, and the member,
 * tag or search pattern it is about. fromRequest() gets the kind from kindOf() and then fills in
 * what that kind needs. A feed that lacks its subject is marked empty rather than reported as an
 * error.
 */
#include "FeedRequest.h"

#include "SearchText.h"
#include "ServiceRequest.h"

FeedRequest::Kind FeedRequest::kindOf(const QString& type) {
    if (type == u"user_q_on_id")
        return Kind::MemberQuestions;
    if (type == u"user_a_on_id")
        return Kind::MemberAnswers;
    // The client's navigation without a kind opens the newest questions; a request without
    // one means the same.
    if (type.isEmpty())
        return Kind::New;
    bool ok = false;
    const int number = type.toInt(&ok);
    // The length limit refuses padded numbers: "0028" still means 28, "00028" is unknown.
    if (!ok || type.size() > 4)
        return Kind::Unknown;
    switch (number) {
    case 28:
        return Kind::New;
    case 29:
        return Kind::Polls;
    case 30:
        return Kind::Popular;
    case 31:
        return Kind::WithoutAnswer;
    case 32:
        return Kind::Archived;
    case 255:
        return Kind::Search;
    case 401:
        return Kind::MyQuestions;
    case 412:
        return Kind::MyQuestionsUnread;
    case 402:
        return Kind::MyAnswers;
    case 431:
        return Kind::MyAnswersUnread;
    case 404:
        return Kind::Tag;
    case 407:
        return Kind::Favourites;
    case 290:
        return Kind::Viewed;
    default:
        return Kind::Unknown;
    }
}

// Escapes the LIKE wildcards so that they match themselves: a key of 50%_a becomes %50\%\_a%. The
// query that takes the pattern has to use the backslash as its escape character.
QString FeedRequest::likePattern(const QString& text) {
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : SearchText::key(text)) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

bool FeedRequest::isAnswerFeed() const {
    return _kind == Kind::MyAnswers || _kind == Kind::MyAnswersUnread ||
           _kind == Kind::MemberAnswers;
}

FeedRequest FeedRequest::fromRequest(const ServiceRequest& request,
                                     const std::function<qint64()>& actingMember) {
    FeedRequest feed;
    feed._kind = kindOf(request.text(QStringLiteral("type"), 32));
    // The kinds about one tag or one member carry its id where the search text would go:
    // the client has one value per feed and sends it as `search` whatever the kind.
    const qint64 id = request.number(QStringLiteral("search")).value_or(0);
    // The switch has no default, so a compiler can warn when a new kind is not handled here.
    switch (feed._kind) {
    case Kind::Unknown:
        break;
    case Kind::New:
    case Kind::Polls:
    case Kind::Popular:
    case Kind::WithoutAnswer:
    case Kind::Archived:
        feed._empty = false;
        break;
    case Kind::Search: {
        const QString text = request.text(QStringLiteral("search"), MAX_SEARCH_LENGTH).trimmed();
        feed._searchPattern = likePattern(text);
        // A blank search would give the pattern %%, which matches any text, so it is marked empty
        // instead.
        feed._empty = text.isEmpty();
        break;
    }
    case Kind::MyQuestions:
    case Kind::MyQuestionsUnread:
    case Kind::MyAnswers:
    case Kind::MyAnswersUnread:
    case Kind::Favourites:
    case Kind::Viewed:
        // actingMember is called for these kinds alone; a result of 0 or less means nobody is
        // acting and leaves the feed empty.
        feed._member = actingMember();
        feed._empty = feed._member <= 0;
        break;
    case Kind::Tag:
        feed._tag = id;
        feed._empty = id <= 0;
        break;
    case Kind::MemberQuestions:
    case Kind::MemberAnswers:
        // The same field as for the acting member's own feeds, but here it holds the member being
        // looked at.
        feed._member = id;
        feed._empty = id <= 0;
        break;
    }
    return feed;
}
