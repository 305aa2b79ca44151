// The update download from a loopback HTTPS peer (throughput, and peak memory,
// which must stay flat however large the installer), and reading plus tail-
// cutting a large session log as the report preview, save and send do.
// Usage: bench_services [download MiB, default 500] [log MiB, default 100]

#include "TestPeer.h"
#include "support/BenchSupport.h"

#include "services/IssueReport.h"
#include "services/UpdateDownloader.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace korvane;

namespace {

void BenchDownload(qint64 bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 offset = 0; offset < bytes; offset += 4 << 20)
        hash.addData(test::GeneratedBytes(offset, qMin<qint64>(4 << 20, bytes - offset)));
    const QString digest = QString::fromLatin1(hash.result().toHex());

    test::TestPeer peer;
    if (!peer.Start()) {
        QTextStream(stderr) << "cannot start the HTTPS peer: " << test::TestPeer::CaError() << '\n';
        return;
    }
    test::PeerResponse response;
    response.generatedSize = bytes;
    peer.On("GET", QStringLiteral("/files/Korvane-update.exe"), response);

    const double before = bench::PeakMemoryMiB();
    update::UpdateDownloader downloader;
    QEventLoop loop;
    QString outcome;
    QObject::connect(&downloader, &update::UpdateDownloader::finished, [&](const QString& path) {
        outcome = QStringLiteral("finished");
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        loop.quit();
    });
    QObject::connect(&downloader, &update::UpdateDownloader::failed, [&](const QString& message) {
        outcome = message;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    downloader.Start(QUrl(peer.Origin() + QStringLiteral("/files/Korvane-update.exe")), digest);
    loop.exec();
    const qint64 elapsed = timer.nsecsElapsed();
    QTextStream(stdout) << "download outcome: " << outcome << ", peak before " << before << " MiB\n";
    bench::Report(QStringLiteral("update download (HTTPS, SHA-256, to disk)"), double(bytes) / (1 << 20),
                  QStringLiteral("MiB"), elapsed);
}

void BenchLogTail(qint64 bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("session.log"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        const QByteArray line = "2026-12-12 18:00:00.000 [info] [viewport] frame 16.6 ms, 812345 points, "
                                "nodes 231 — élan\n";
        QByteArray block;
        while (block.size() < (1 << 20))
            block += line;
        for (qint64 written = 0; written < bytes; written += block.size())
            file.write(block);
    }
    const qint64 size = QFileInfo(path).size();
    QElapsedTimer timer;
    timer.start();
    const QByteArray log = issues::ReadLogFile(path);
    bench::Report(QStringLiteral("ReadLogFile"), double(size) / (1 << 20), QStringLiteral("MiB"), timer.nsecsElapsed());
    timer.restart();
    const issues::LogTail tail = issues::TailLog(log, issues::kLogTailLimit);
    bench::Report(QStringLiteral("TailLog (1 MiB tail)"), double(size) / (1 << 20), QStringLiteral("MiB"),
                  timer.nsecsElapsed());
    QTextStream(stdout) << "tail: " << tail.text.size() << " characters, truncated " << tail.truncated << '\n';
    timer.restart();
    const issues::LogTail quick = issues::TailLog(issues::ReadLogTail(path, issues::kLogTailLimit), issues::kLogTailLimit);
    bench::Report(QStringLiteral("ReadLogTail + TailLog (what the report dialog does)"), double(size) / (1 << 20),
                  QStringLiteral("MiB"), timer.nsecsElapsed());
    QTextStream(stdout) << "same tail: " << (quick.text == tail.text ? "yes" : "NO") << '\n';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 downloadMiB = args.size() > 1 ? args[1].toLongLong() : 500;
    const qint64 logMiB = args.size() > 2 ? args[2].toLongLong() : 100;
    BenchLogTail(logMiB << 20);
    BenchDownload(downloadMiB << 20);
    return 0;
}
