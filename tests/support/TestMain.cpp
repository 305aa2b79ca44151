#include "support/TestRegistry.h"
#include "support/ThreadCheckerHandOver.h"

#include <QApplication>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvane::test {

std::vector<RegisteredTest>& Registry()
{
    static std::vector<RegisteredTest> tests;
    return tests;
}

} // namespace korvane::test

// Usage: test_<folder> [-class <Name>] [QTest arguments...]
int main(int argc, char** argv)
{
    korvane::test::TellThreadCheckerAboutQtQueues();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("KorvaneTests"));
    QApplication::setApplicationName(QStringLiteral("KorvaneTests"));
    // Tests never touch the user's settings or data folders.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir settingsDir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());

    const char* onlyClass = nullptr;
    std::vector<char*> args{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-class") == 0 && i + 1 < argc) {
            onlyClass = argv[++i];
        } else {
            args.push_back(argv[i]);
        }
    }

    // Each class also logs to a file of its own, so the failures can be
    // repeated at the very end: CI shows only the tail of a long run.
    const bool ownLoggers = std::none_of(args.begin() + 1, args.end(),
                                         [](const char* a) { return std::strcmp(a, "-o") == 0; });
    QTemporaryDir logDir;
    QByteArray failureSummary;
    int failures = 0;
    for (const auto& entry : korvane::test::Registry()) {
        if (onlyClass && std::strcmp(onlyClass, entry.name) != 0)
            continue;
        auto object = entry.create();
        std::vector<char*> classArgs = args;
        QByteArray fileLogger = logDir.filePath(QString::fromLatin1(entry.name)).toLocal8Bit() + ",txt";
        QByteArray option = "-o", console = "-,txt";
        if (ownLoggers && logDir.isValid())
            classArgs.insert(classArgs.end(), {option.data(), fileLogger.data(), option.data(), console.data()});
        const int failed = QTest::qExec(object.get(), int(classArgs.size()), classArgs.data());
        failures += failed;
        QFile log(logDir.filePath(QString::fromLatin1(entry.name)));
        if (failed > 0 && log.open(QIODevice::ReadOnly)) {
            // A failure line and its indented details (values, location).
            bool inFailure = false;
            while (!log.atEnd()) {
                const QByteArray line = log.readLine();
                if (line.startsWith("FAIL!") || line.startsWith("QFATAL"))
                    inFailure = true;
                else if (!line.startsWith("   "))
                    inFailure = false;
                if (inFailure)
                    failureSummary += line;
            }
        }
    }
    if (!failureSummary.isEmpty()) {
        std::fprintf(stderr, "\n=== failures of this run ===\n%s", failureSummary.constData());
        std::fflush(stderr);
    }
    return failures == 0 ? 0 : 1;
}
