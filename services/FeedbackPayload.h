#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvane::feedback {

// What the caller knows about the open work: loaded point clouds and their
// points in all.
struct FeedbackContext {
    int cloudCount = 0;
    qint64 totalPoints = 0;
};

inline constexpr int kCommentLimit = 4000;

// One feedback submission as the dialog fills it.
struct FeedbackPayload {
    int overall = 0;
    std::optional<int> easeOfUse;
    std::optional<int> performance;
    std::optional<int> stability;
    std::optional<int> features;
    QString comment;
    bool includeContext = true;
    QString appVersion;
    QString os;
    QString osVersion;
    QString cpu;
    int cpuCores = 0;
    int ramMb = 0;
    QString gpu;
    int cloudCount = 0;
    qint64 totalPoints = 0;

    bool IsValid() const;
    // The body of POST "/feedback"; never a path, a project name or a
    // coordinate.
    QJsonObject ToJson() const;
};

} // namespace korvane::feedback
