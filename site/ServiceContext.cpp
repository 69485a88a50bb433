/*
 * Builds question addresses and settles which member a request acts as. The public address has to
 * be set before questionUrl() is used, or question 42 gets a bare q/42 with no base.
 */
#include "ServiceContext.h"

#include "ServiceRequest.h"

ServiceContext::ServiceContext(Database& db, const SiteOptions& options, const QString& imageDir)
    : _db(db), _members(db), _tokens(db), _options(options), _imageDir(imageDir) {}

QString ServiceContext::questionUrl(qint64 questionId) const {
    return _publicUrl + QStringLiteral("q/") + QString::number(questionId);
}

qint64 ServiceContext::actingMember(const ServiceRequest& request) const {
    const qint64 linked = _members.linkedMember(request.deviceId());
    if (linked <= 0)
        return 0;
    const std::optional<qint64> claimed = request.number(QStringLiteral("my_id"));
    return claimed && *claimed == linked ? linked : 0;
}
