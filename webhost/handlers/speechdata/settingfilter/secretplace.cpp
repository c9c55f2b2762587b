#include "secretplace.h"

#include <qtvelkaron/boundedforlog.h>

#include <vector>

namespace kandril {

namespace {

const QString noKey;

} // namespace

SecretPlace::SecretPlace(const QString &key)
    : m_key(key)
{ }

SecretPlace::SecretPlace(const SecretPlace &parent, const QString &key)
    : m_parent(&parent)
    , m_key(key)
{ }

SecretPlace::SecretPlace(const SecretPlace &parent, int index)
    : m_parent(&parent)
    , m_key(noKey)
    , m_index(index)
{ }

int SecretPlace::segment(QString *text, int room) const
{
    const QString item = m_index >= 0 ? QStringLiteral("[%1]").arg(m_index) : QString();
    const QString separator = m_index < 0 && m_parent ? QStringLiteral("/") : QString();
    const QStringView name = m_index >= 0 ? QStringView(item) : QStringView(m_key);
    if (text) {
        *text += separator;
        *text += name.left(qMax(0, room - int(separator.size())));
    }
    return separator.size() + name.size();
}

QString SecretPlace::path() const
{
    std::vector<const SecretPlace *> places;
    qint64 length = 0;
    for (const SecretPlace *place = this; place; place = place->m_parent) {
        places.push_back(place);
        length += place->segment(nullptr, 0);
    }
    const int bound = velkaron::logStringLength;
    const QString cut
        = length > bound ? QStringLiteral("... (%1 characters)").arg(length) : QString();
    // One character more than is kept tells where a surrogate pair would be split.
    const int kept = bound - int(cut.size());
    QString path;
    for (auto place = places.crbegin(); place != places.crend() && path.size() <= kept; ++place)
        (*place)->segment(&path, kept + 1 - int(path.size()));
    if (cut.isEmpty())
        return path;
    int end = kept;
    if (path.at(end - 1).isHighSurrogate() && path.at(end).isLowSurrogate())
        --end;
    path.truncate(end);
    return path + cut;
}

} // namespace kandril
