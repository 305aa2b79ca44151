#include "support/TestRegistry.h"

#include "mainwindow/export/ExportJob.h"

#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

namespace korvane::test {

using namespace std::chrono_literals;

// How a busy job's wait serves the window: a short job is waited for
// quietly, so a heavy frame never runs inside it and holds the caller for
// the whole frame; a long one lets the window paint and its timers run.
class BusyJobTest : public QObject
{
    Q_OBJECT

private slots:
    void theWaitServesEventsOnlyOnceTheJobRunsLong_data()
    {
        QTest::addColumn<int>("jobMs");
        QTest::addColumn<bool>("served");
        QTest::newRow("a blink") << 0 << false;
        QTest::newRow("a long job") << 400 << true;
    }

    void theWaitServesEventsOnlyOnceTheJobRunsLong()
    {
        QFETCH(int, jobMs);
        QFETCH(bool, served);
        for (const bool withDialog : {false, true}) {
            bool fired = false;
            QTimer timer;
            timer.setSingleShot(true);
            connect(&timer, &QTimer::timeout, this, [&fired] { fired = true; });
            timer.start(0);
            bool ran = false;
            const auto job = [&ran, jobMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(jobMs));
                ran = true;
            };
            const bool started = withDialog ? RunBusyJob(nullptr, QStringLiteral("test.busy"), QStringLiteral("Busy"),
                                                         QStringLiteral("Working…"), job)
                                            : RunExportJobWithoutDialog(job);
            QVERIFY(started);
            QVERIFY(ran);
            QCOMPARE(fired, served);
            QTRY_VERIFY(fired);
        }
    }
};

KORVANE_TEST(BusyJobTest)

} // namespace korvane::test

#include "BusyJobTest.moc"
