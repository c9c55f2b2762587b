#pragma once

#include <sys/resource.h>

namespace velkaron::test {

// While it lives, no file of this process grows beyond `bytes`: a write past that fails
// (EFBIG) as on a full disk. SIGXFSZ, which such a write raises, keeps the action the process
// has, the default unless the code under test gave it one: that code must survive it.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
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
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_before {};
    bool m_set = false;
};

} // namespace velkaron::test
