#pragma once

#include <csignal>

#include <sys/resource.h>

namespace velkaron::test {

// While it lives, no file of this process grows beyond `bytes`: a write past that fails
// (EFBIG) as on a full disk, instead of raising SIGXFSZ.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
        : m_signal(std::signal(SIGXFSZ, SIG_IGN))
    {
        rlimit limit {};
        m_set = getrlimit(RLIMIT_FSIZE, &m_before) == 0;
        limit = m_before;
        limit.rlim_cur = bytes;
        m_set = m_set && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, m_signal);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    void (*m_signal)(int);
    rlimit m_before {};
    bool m_set = false;
};

} // namespace velkaron::test
