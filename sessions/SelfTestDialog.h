#pragma once

#include "sessions/SelfTestReport.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTextEdit;

namespace korvane {

// Lists the session bundles of a folder and runs the chosen ones, each in a
// child process of this program in self-test mode, showing the first failure
// with its recorded screenshot and comment.
class SelfTestDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SelfTestDialog(QWidget* parent = nullptr);

    QString SessionsDir() const { return m_SessionsDir; }
    void SetSessionsDir(const QString& dir);
    // Tests run a stand-in program with short limits.
    void SetProgram(const QString& program) { m_Program = program; }
    void SetTimeouts(int startMs, int finishMs);

public slots:
    void OnRunSelected();
    void OnRunAll();
    void OnSelectionChanged();
    void OnBrowseSessionsDir();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RefreshSessions();
    void RetranslateUi();
    void RunRows(const QList<int>& rows);
    SelfTestResult RunChild(const QString& dir, const QString& bundle);
    void ShowFailure(const SelfTestResult& result);
    void ClearFailure();

    QString m_SessionsDir;
    QString m_Program;
    int m_StartTimeoutMs = 10000;
    int m_FinishTimeoutMs = 120000;
    QLabel* m_DirLabel;
    QPushButton* m_Browse;
    QTableWidget* m_Table;
    QPushButton* m_RunSelected;
    QPushButton* m_RunAll;
    QProgressBar* m_Progress;
    QLabel* m_Summary;
    QSplitter* m_FailPane;
    QTextEdit* m_DiffText;
    QLabel* m_RecordedShot;
    QLabel* m_ObservedShot;
    QTextEdit* m_CommentText;
};

} // namespace korvane
