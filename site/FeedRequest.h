#pragma once

#include <QString>
#include <functional>

class ServiceRequest;

// What a `get_q` or `get_new_q` asks for: the feed kind from `type`, with the member, tag or
// search text it needs. The numeric kinds are the client's word ids of the feeds.
//
// Whose rows a member feed shows is decided here: the acting member (checked my_id) for the
// member's own feeds, the member id in `search` for another member's questions or answers.
// The tag feed takes its tag id from `search` too.
class FeedRequest {
public:
    enum class Kind {
        Unknown,
        New,               // 28: open questions
        Polls,             // 29: open polls
        Popular,           // 30: open questions viewed at least POPULAR_VIEWS times
        WithoutAnswer,     // 31: open questions nobody answered (polls nobody voted in)
        Archived,          // 32: closed questions
        Search,            // 255: questions whose title or text holds the search text
        MyQuestions,       // 401
        MyQuestionsUnread, // 412: own questions with answers the member has not read
        MyAnswers,         // 402
        MyAnswersUnread,   // 431: own answers, after the sections of news about them
        Tag,               // 404: questions of the tag whose id is in `search`
        Favourites,        // 407: questions the member follows
        Viewed,            // 290: questions the member viewed, last viewed first
        MemberQuestions,   // "user_q_on_id": questions of the member in `search`
        MemberAnswers,     // "user_a_on_id": answers of the member in `search`
    };

    static constexpr int POPULAR_VIEWS = 1000;
    // Search texts are cut to this length before use.
    static constexpr int MAX_SEARCH_LENGTH = 200;

    // actingMember gives ServiceContext::actingMember of the request (0 for none). It costs a
    // database lookup, so it is asked only by the kinds that show the member's own rows: the
    // public feeds, the busiest requests of all, go without it.
    static FeedRequest fromRequest(const ServiceRequest& request,
                                   const std::function<qint64()>& actingMember);
    static Kind kindOf(const QString& type);

    Kind kind() const { return _kind; }
    // The rows are the member's answers (the client shows them with the answer's text).
    bool isAnswerFeed() const;
    // The member whose questions, answers, follows or views the feed shows.
    qint64 member() const { return _member; }
    qint64 tag() const { return _tag; }
    // The LIKE pattern of the search text, folded as SearchText folds the stored texts: its
    // own %, _ and \ escaped with \.
    QString searchPattern() const { return _searchPattern; }

    // True when the feed has no rows whatever the database holds: an unknown kind, a member
    // feed of a device without a member or with a my_id that does not match, a missing or
    // bad id, an empty search text.
    bool isEmpty() const { return _empty; }

    static QString likePattern(const QString& text);

private:
    Kind _kind = Kind::Unknown;
    qint64 _member = 0;
    qint64 _tag = 0;
    QString _searchPattern;
    bool _empty = true;
};
