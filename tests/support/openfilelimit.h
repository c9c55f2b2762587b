#pragma once

#include <sys/resource.h>

namespace velkaron::test {

// While it lives, this process may open about `headroom` descriptors more than it has open
// now: the next open fails with EMFILE ("Too many open files").
class OpenFileLimit
{
public:
    explicit OpenFileLimit(rlim_t headroom);
    ~OpenFileLimit();
    OpenFileLimit(const OpenFileLimit &) = delete;
    OpenFileLimit &operator=(const OpenFileLimit &) = delete;

    bool isSet() const { return m_set; }

private:
    rlimit m_before {};
    bool m_set = false;
};

} // namespace velkaron::test
