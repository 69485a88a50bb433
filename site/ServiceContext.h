#pragma once

#include "Dictionary.h"
#include "LoginTokens.h"
#include "MemberStore.h"
#include "SiteOptions.h"

class Database;
class ServiceRequest;

// What the service methods work with: the database and its stores, the dictionary, the site's
// options and its public address. Owned by SiteServer; lives as long as the server.
class ServiceContext {
public:
    // imageDir: DATA/img, where pictures are stored and served from.
    ServiceContext(Database& db, const SiteOptions& options, const QString& imageDir = {});

    Database& database() { return _db; }
    MemberStore& members() { return _members; }
    LoginTokens& loginTokens() { return _tokens; }
    Dictionary& dictionary() { return _dictionary; }
    const SiteOptions& options() const { return _options; }
    QString imageDir() const { return _imageDir; }

    // Base address for absolute addresses the site hands out, ending in "/".
    QString publicUrl() const { return _publicUrl; }
    // The web page of a question, on this site.
    QString questionUrl(qint64 questionId) const;
    void setPublicUrl(const QString& url) { _publicUrl = url; }

    // The member acting in a request: the member linked to the request's device, and only when
    // the request's my_id names that same member. A my_id that does not match (or is missing
    // or not a number) gets 0, the answer for a device with no member, so a request can neither
    // act as nor learn about a member it does not hold the device of.
    qint64 actingMember(const ServiceRequest& request) const;

private:
    Database& _db;
    MemberStore _members;
    LoginTokens _tokens;
    Dictionary _dictionary;
    SiteOptions _options;
    QString _imageDir;
    QString _publicUrl;
};
