#include "sessions/SelfTestDialog.h"

#include "sessions/NamedWidget.h"
#include "sessions/SessionBundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <optional>

namespace korvane {

namespace {

QLabel* ShotLabel(QWidget* parent, const char* name)
{
    auto* label = Named(new QLabel(parent), name);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Box);
    label->setMinimumHeight(200);
    return label;
}

QString DefaultSessionsDir()
{
    const QString app = QCoreApplication::applicationDirPath();
    const QString dev = app + QStringLiteral("/../../testapp/sessions");
    return QFileInfo::exists(dev) ? dev : app;
}

// Runs the event loop until `done` holds or the time is up, so the window
// keeps painting while the child works; the run buttons are disabled meanwhile.
template <class Signal>
void WaitFor(QProcess& process, Signal signal, int timeoutMs, const std::function<bool()>& done)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&process, signal, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

SelfTestDialog::SelfTestDialog(QWidget* parent)
    : QDialog(parent)
    , m_SessionsDir(DefaultSessionsDir())
    , m_Program(QCoreApplication::applicationFilePath())
    , m_DirLabel(Named(new QLabel(this), "self-test.dir-label"))
    , m_Browse(Named(new QPushButton(this), "self-test.browse"))
    , m_Table(Named(new QTableWidget(0, 4, this), "self-test.sessions-table"))
    , m_RunSelected(Named(new QPushButton(this), "self-test.run-selected"))
    , m_RunAll(Named(new QPushButton(this), "self-test.run-all"))
    , m_Progress(Named(new QProgressBar(this), "self-test.progress"))
    , m_Summary(Named(new QLabel(this), "self-test.summary"))
    , m_FailPane(Named(new QSplitter(Qt::Vertical, this), "self-test.fail-splitter"))
    , m_DiffText(nullptr)
    , m_RecordedShot(nullptr)
    , m_ObservedShot(nullptr)
    , m_CommentText(nullptr)
{
    setObjectName(QStringLiteral("self-test-dialog"));
    resize(800, 600);
    m_Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_Table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_Table->verticalHeader()->hide();
    m_Table->horizontalHeader()->setStretchLastSection(true);
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    m_RunSelected->setEnabled(false);

    auto* pane = new QWidget(m_FailPane);
    auto* paneLayout = new QVBoxLayout(pane);
    paneLayout->addWidget(new QLabel(tr("First mismatch:"), pane));
    m_DiffText = Named(new QTextEdit(pane), "self-test.diff-text");
    m_DiffText->setReadOnly(true);
    paneLayout->addWidget(m_DiffText, 1);
    paneLayout->addWidget(new QLabel(tr("Recorded ↔ Observed:"), pane));
    auto* shots = new QHBoxLayout;
    m_RecordedShot = ShotLabel(pane, "self-test.recorded-shot");
    m_ObservedShot = ShotLabel(pane, "self-test.observed-shot");
    shots->addWidget(m_RecordedShot, 1);
    shots->addWidget(m_ObservedShot, 1);
    paneLayout->addLayout(shots);
    paneLayout->addWidget(new QLabel(tr("Recorded comment:"), pane));
    m_CommentText = Named(new QTextEdit(pane), "self-test.comment-text");
    m_CommentText->setReadOnly(true);
    m_CommentText->setMaximumHeight(80);
    paneLayout->addWidget(m_CommentText);
    m_FailPane->addWidget(pane);
    m_FailPane->hide();

    auto* layout = new QVBoxLayout(this);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(m_DirLabel, 1);
    dirRow->addWidget(m_Browse);
    layout->addLayout(dirRow);
    layout->addWidget(m_Table, 1);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(m_RunSelected);
    runRow->addWidget(m_RunAll);
    runRow->addStretch();
    layout->addLayout(runRow);
    layout->addWidget(m_Progress);
    layout->addWidget(m_Summary);
    layout->addWidget(m_FailPane, 1);

    connect(m_Browse, &QPushButton::clicked, this, &SelfTestDialog::OnBrowseSessionsDir);
    connect(m_RunSelected, &QPushButton::clicked, this, &SelfTestDialog::OnRunSelected);
    connect(m_RunAll, &QPushButton::clicked, this, &SelfTestDialog::OnRunAll);
    connect(m_Table, &QTableWidget::itemSelectionChanged, this, &SelfTestDialog::OnSelectionChanged);
    RetranslateUi();
}

void SelfTestDialog::SetSessionsDir(const QString& dir)
{
    m_SessionsDir = dir;
    if (isVisible())
        RefreshSessions();
    RetranslateUi();
}

void SelfTestDialog::SetTimeouts(int startMs, int finishMs)
{
    m_StartTimeoutMs = startMs;
    m_FinishTimeoutMs = finishMs;
}

void SelfTestDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        RetranslateUi();
    QDialog::changeEvent(event);
}

void SelfTestDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    RefreshSessions();
}

void SelfTestDialog::RetranslateUi()
{
    setWindowTitle(tr("Self-Test"));
    m_Browse->setText(tr("Browse..."));
    m_RunSelected->setText(tr("Run Selected"));
    m_RunAll->setText(tr("Run All"));
    m_DirLabel->setText(tr("Sessions dir: %1").arg(m_SessionsDir));
    m_Table->setHorizontalHeaderLabels({tr("Session"), tr("Recorded at"), tr("Version"), tr("Last result")});
}

void SelfTestDialog::ClearFailure()
{
    m_FailPane->hide();
    m_DiffText->clear();
    m_CommentText->clear();
    m_RecordedShot->clear();
    m_ObservedShot->clear();
}

void SelfTestDialog::RefreshSessions()
{
    m_Table->setRowCount(0);
    ClearFailure();
    m_DirLabel->setText(tr("Sessions dir: %1").arg(m_SessionsDir));
    const QDir dir(m_SessionsDir);
    QStringList names = dir.entryList({QStringLiteral("*.kvsession")}, QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    for (const QString& name : names) {
        const QString bundle = dir.filePath(name);
        SessionManifest manifest;
        ReadSessionManifest(SessionBundlePaths(bundle).ManifestFile(), manifest);
        const int row = m_Table->rowCount();
        m_Table->insertRow(row);
        auto* session = new QTableWidgetItem(name);
        session->setData(Qt::UserRole, bundle);
        m_Table->setItem(row, 0, session);
        m_Table->setItem(row, 1, new QTableWidgetItem(manifest.recordedAt));
        m_Table->setItem(row, 2, new QTableWidgetItem(manifest.appVersion));
        m_Table->setItem(row, 3, new QTableWidgetItem(tr("Not yet run")));
    }
    m_Table->resizeColumnsToContents();
    m_Summary->setText(tr("%1 session(s) discovered.").arg(m_Table->rowCount()));
    m_RunAll->setEnabled(m_Table->rowCount() > 0);
    OnSelectionChanged();
}

void SelfTestDialog::OnSelectionChanged()
{
    m_RunSelected->setEnabled(!m_Table->selectionModel()->selectedRows().isEmpty());
}

void SelfTestDialog::OnBrowseSessionsDir()
{
    const QString answer = QFileDialog::getExistingDirectory(this, tr("Choose sessions directory"), m_SessionsDir,
                                                             QFileDialog::ShowDirsOnly);
    if (!answer.isEmpty())
        SetSessionsDir(answer);
}

void SelfTestDialog::OnRunAll()
{
    QList<int> rows;
    for (int row = 0; row < m_Table->rowCount(); ++row)
        rows << row;
    if (!rows.isEmpty())
        RunRows(rows);
}

void SelfTestDialog::OnRunSelected()
{
    QList<int> rows;
    for (const QModelIndex& index : m_Table->selectionModel()->selectedRows())
        rows << index.row();
    if (!rows.isEmpty())
        RunRows(rows);
}

SelfTestResult SelfTestDialog::RunChild(const QString& dir, const QString& bundle)
{
    const QString name = QFileInfo(bundle).fileName();
    const QString report = dir + QStringLiteral("/self-test-report.json");
    SelfTestResult result;
    result.sessionName = name;
    result.bundleRoot = bundle;
    // A report an earlier run left behind must never pass for this child's.
    if (QFileInfo::exists(report) && !QFile::remove(report)) {
        result.failureReason = tr("Could not remove the previous report '%1'").arg(report);
        return result;
    }
    QProcess process;
    process.start(m_Program, {QStringLiteral("--self-test"), dir, QStringLiteral("--filter"), name});
    WaitFor(process, &QProcess::started, m_StartTimeoutMs,
            [&process] { return process.state() != QProcess::Starting; });
    if (process.state() == QProcess::Starting || process.error() == QProcess::FailedToStart) {
        process.kill();
        process.waitForFinished(5000);
        result.failureReason = tr("Could not launch self-test subprocess: %1").arg(process.errorString());
        return result;
    }
    WaitFor(process, &QProcess::finished, m_FinishTimeoutMs,
            [&process] { return process.state() == QProcess::NotRunning; });
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
        result.failureReason = tr("Subprocess timed out after %1s").arg(m_FinishTimeoutMs / 1000.0);
        return result;
    }
    if (process.exitStatus() == QProcess::CrashExit) {
        result.failureReason = tr("Self-test subprocess crashed: %1").arg(process.errorString());
        return result;
    }
    QList<SelfTestResult> results;
    QString error;
    if (ReadSelfTestReport(report, &results, &error) && !results.isEmpty()) {
        result = results.first();
        // The exit code is the child's own verdict; a passing report from a
        // child that said otherwise is not believed.
        if (result.pass && process.exitCode() != 0) {
            result.pass = false;
            result.failureReason = tr("The self-test subprocess exited with code %1").arg(process.exitCode());
        }
        return result;
    }
    result.failureReason =
        tr("Could not read subprocess report: %1").arg(error.isEmpty() ? tr("the report holds no result") : error);
    return result;
}

void SelfTestDialog::RunRows(const QList<int>& rows)
{
    ClearFailure();
    m_Progress->setRange(0, static_cast<int>(rows.size()));
    m_Progress->setValue(0);
    m_RunSelected->setEnabled(false);
    m_RunAll->setEnabled(false);
    m_Browse->setEnabled(false);
    const QString dir = QDir(m_SessionsDir).absolutePath();
    int passed = 0;
    int failed = 0;
    std::optional<SelfTestResult> firstFailure;
    for (qsizetype k = 0; k < rows.size(); ++k) {
        const int row = rows[k];
        const QString bundle = m_Table->item(row, 0)->data(Qt::UserRole).toString();
        m_Summary->setText(tr("Running %1 / %2 — %3").arg(k + 1).arg(rows.size()).arg(QFileInfo(bundle).fileName()));
        QCoreApplication::processEvents();
        const SelfTestResult result = RunChild(dir, bundle);
        auto* item = m_Table->item(row, 3);
        if (result.pass) {
            item->setText(tr("PASS"));
            item->setBackground(QColor(220, 250, 220));
            ++passed;
        } else {
            item->setText(tr("FAIL"));
            item->setBackground(QColor(250, 220, 220));
            ++failed;
            if (!firstFailure)
                firstFailure = result;
        }
        m_Progress->setValue(static_cast<int>(k + 1));
        QCoreApplication::processEvents();
    }
    m_Summary->setText(tr("%1 passed, %2 failed.").arg(passed).arg(failed));
    m_RunAll->setEnabled(m_Table->rowCount() > 0);
    m_Browse->setEnabled(true);
    OnSelectionChanged();
    if (firstFailure)
        ShowFailure(*firstFailure);
}

void SelfTestDialog::ShowFailure(const SelfTestResult& result)
{
    m_FailPane->show();
    QString text = QStringLiteral("Session: %1\n").arg(result.sessionName);
    if (!result.versionSkewNote.isEmpty())
        text += QStringLiteral("Version: %1\n").arg(result.versionSkewNote);
    if (result.firstFailingEventIndex >= 0)
        text += QStringLiteral("Event index: %1\n").arg(result.firstFailingEventIndex);
    text += QLatin1Char('\n') + result.failureReason;
    if (!result.diffFieldPath.isEmpty()) {
        text += QStringLiteral("\n\nField: %1\nRecorded: %2\nObserved: %3")
                    .arg(result.diffFieldPath, result.recordedValue, result.observedValue);
    }
    m_DiffText->setPlainText(text);
    m_CommentText->setPlainText(result.recordedComment);
    if (result.firstFailingEventIndex < 0)
        return;
    const QPixmap shot(SessionBundlePaths(result.bundleRoot).ScreenshotFile(result.firstFailingEventIndex));
    if (shot.isNull())
        m_RecordedShot->setText(tr("(no screenshot)"));
    else
        m_RecordedShot->setPixmap(shot.scaled(400, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_ObservedShot->setText(tr("(observed screenshot unavailable in v1)"));
}

} // namespace korvane
