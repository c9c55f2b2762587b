#include "openfilelimit.h"

#include <QDir>

#include <algorithm>
#include <vector>

namespace velkaron::test {

namespace {

// The limit below which `headroom` descriptor numbers are free: a new descriptor takes the
// lowest free number, and the limit bounds the number, not the count.
rlim_t limitLeaving(rlim_t headroom)
{
    std::vector<rlim_t> open;
    for (const QString &entry :
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot))
        open.push_back(entry.toULongLong());
    std::sort(open.begin(), open.end());
    rlim_t limit = 0;
    rlim_t free = 0;
    for (const rlim_t number : open) {
        if (free + (number - limit) >= headroom)
            break;
        free += number - limit;
        limit = number + 1;
    }
    return limit + (headroom - free);
}

} // namespace

OpenFileLimit::OpenFileLimit(rlim_t headroom)
{
    if (getrlimit(RLIMIT_NOFILE, &m_before) != 0)
        return;
    rlimit limit = m_before;
    limit.rlim_cur = limitLeaving(headroom);
    m_set = limit.rlim_cur < m_before.rlim_cur && setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

OpenFileLimit::~OpenFileLimit()
{
    if (m_set)
        setrlimit(RLIMIT_NOFILE, &m_before);
}

} // namespace velkaron::test
