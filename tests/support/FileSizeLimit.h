#pragma once

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>

namespace korvane::test {

// While it lives, no file of this process grows past `bytes`: a write that
// would fails as on a full disk (EFBIG), and SIGXFSZ is ignored so that the
// test goes on to check what the code made of it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_Saved) != 0)
            return;
        m_OldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_Saved;
        limited.rlim_cur = static_cast<rlim_t>(bytes);
        m_Set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { Lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool IsSet() const { return m_Set; }

    void Lift()
    {
        if (m_OldHandler == SIG_ERR)
            return;
        setrlimit(RLIMIT_FSIZE, &m_Saved);
        std::signal(SIGXFSZ, m_OldHandler);
        m_OldHandler = SIG_ERR;
    }

private:
    rlimit m_Saved{};
    void (*m_OldHandler)(int) = SIG_ERR;
    bool m_Set = false;
};

} // namespace korvane::test

#endif
