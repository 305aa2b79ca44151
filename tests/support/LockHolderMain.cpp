// Helper process for the lock tests: holds the lock file named on its
// command line, as a running copy of Korvane holds its locks, until it is
// killed. Prints "held" once it holds it, "refused" when another holds it.

#include <QLockFile>
#include <QString>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    QLockFile lock(QString::fromLocal8Bit(argv[1]));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        std::fputs("refused\n", stdout);
        return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
