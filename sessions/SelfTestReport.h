#pragma once

#include <QList>
#include <QString>

namespace korvane {

// The outcome of replaying one bundle; one entry of self-test-report.json.
struct SelfTestResult {
    QString sessionName;
    QString bundleRoot;
    bool pass = false;
    QString failureReason;
    int firstFailingEventIndex = -1;
    QString diffFieldPath;
    QString recordedValue;
    QString observedValue;
    QString recordedComment;
    QString versionSkewNote;
    int eventsReplayed = 0;
    int snapshotsChecked = 0;

    bool operator==(const SelfTestResult&) const = default;
};

bool WriteSelfTestReport(const QString& path, const QList<SelfTestResult>& results, QString* error);
// On failure `out` keeps its content.
bool ReadSelfTestReport(const QString& path, QList<SelfTestResult>* out, QString* error);

} // namespace korvane
