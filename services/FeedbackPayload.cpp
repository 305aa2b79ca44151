/*
 * Checks and serialises a feedback submission. IsValid needs an overall rating from 1 to 5, any
 * given area rating from 1 to 5, and a trimmed comment within kCommentLimit. ToJson writes only
 * present, in-range ratings and a non-empty trimmed comment, and it adds the system context only
 * when includeContext is set.
 */
#include "services/FeedbackPayload.h"

namespace korvane::feedback {

namespace {

bool InRange(int rating)
{
    return rating >= 1 && rating <= 5;
}

void InsertRating(QJsonObject& object, const char* key, const std::optional<int>& rating)
{
    // An empty or out-of-range rating is left out, so a rating of 7 is omitted rather than sent.
    if (rating && InRange(*rating))
        object.insert(QLatin1String(key), *rating);
}

} // namespace

bool FeedbackPayload::IsValid() const
{
    for (const std::optional<int>& area : {easeOfUse, performance, stability, features}) {
        if (area && !InRange(*area))
            return false;
    }
    // Whitespace around the comment does not count toward the limit.
    return InRange(overall) && comment.trimmed().size() <= kCommentLimit;
}

QJsonObject FeedbackPayload::ToJson() const
{
    // Overall is written unchecked, so callers run IsValid before ToJson.
    QJsonObject object{{QStringLiteral("overall"), overall}};
    InsertRating(object, "ease_of_use", easeOfUse);
    InsertRating(object, "performance", performance);
    InsertRating(object, "stability", stability);
    InsertRating(object, "features", features);
    const QString trimmedComment = comment.trimmed();
    if (!trimmedComment.isEmpty())
        object.insert(QStringLiteral("comment"), trimmedComment);
    const QString trimmedVersion = appVersion.trimmed();
    if (!trimmedVersion.isEmpty())
        object.insert(QStringLiteral("app_version"), trimmedVersion);
    if (includeContext) {
        object.insert(QStringLiteral("context"),
                      QJsonObject{{QStringLiteral("app_version"), appVersion},
                                  {QStringLiteral("os"), os},
                                  {QStringLiteral("os_version"), osVersion},
                                  {QStringLiteral("cpu"), cpu},
                                  {QStringLiteral("cpu_cores"), cpuCores},
                                  {QStringLiteral("ram_mb"), ramMb},
                                  {QStringLiteral("gpu"), gpu},
                                  {QStringLiteral("cloud_count"), cloudCount},
                                  {QStringLiteral("total_points"), double(totalPoints)}});
    }
    return object;
}

} // namespace korvane::feedback
