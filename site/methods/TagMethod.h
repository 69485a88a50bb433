#pragma once

#include "ServiceMethod.h"

// `tag`: a list of tag records (TagList) as `tag`, left out when there are none.
//   no type          every tag; with more than SiteOptions::tagLetterModeAbove tags, the
//                    letters instead (letter mode: records that carry `letter`)
//   type 406         the tags the acting member follows
//   type 408, id     the tags of the question, and `question` {id, sub} for following it
//   type tag_on_id, id   the tags of the member's questions
//   type tag_by_letter, letter   the tags of that letter
// `sub` is the acting member's; an unknown type, question or member answers nothing.
class TagMethod : public ServiceMethod {
public:
    QString name() const override { return QStringLiteral("tag"); }
    QJsonObject handle(const ServiceRequest& request, ServiceContext& context) override;
};
