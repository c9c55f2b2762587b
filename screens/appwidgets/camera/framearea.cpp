#include "framearea.h"

#include <QByteArray>

#include <boost/interprocess/exceptions.hpp>

#include <cerrno>
#include <cstring>

namespace {

namespace ipc = boost::interprocess;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Boost reports some failures (a size that cannot be mapped) without an error number; the
// system would have said EINVAL for them.
QString systemText(const ipc::interprocess_exception &exception)
{
    const int error = exception.get_native_error();
    return systemText(error != 0 ? error : EINVAL);
}

} // namespace

bool FrameArea::open(const QString &name, QString *errorText)
{
    QByteArray path = name.toUtf8();
    if (!path.startsWith('/'))
        path.prepend('/');

    try {
        ipc::shared_memory_object object(ipc::open_only, path.constData(), ipc::read_only);
        ipc::offset_t size = 0;
        if (!object.get_size(size)) {
            *errorText = systemText(errno);
            return false;
        }
        // mmap refuses an empty object; say so in its words.
        if (size <= 0) {
            *errorText = systemText(EINVAL);
            return false;
        }
        ipc::mapped_region region(object, ipc::read_only, 0, std::size_t(size));
        // The size is looked at through the object of the mapping in use: the two go together.
        m_object.swap(object);
        m_region.swap(region);
    } catch (const ipc::interprocess_exception &exception) {
        *errorText = systemText(exception);
        return false;
    } catch (const std::exception &) {
        *errorText = systemText(ENOMEM);
        return false;
    }
    m_name = QString::fromUtf8(path);
    m_spoiled = false;
    errorText->clear();
    return true;
}

bool FrameArea::isOpen() const
{
    return !m_name.isEmpty();
}

bool FrameArea::refresh()
{
    ipc::offset_t size = 0;
    if (!m_object.get_size(size) || quint64(size) < headerSize) {
        ipc::mapped_region none;
        m_region.swap(none);
        return false;
    }
    if (quint64(size) == length() && !m_spoiled)
        return true;
    try {
        ipc::mapped_region region(m_object, ipc::read_only, 0, std::size_t(size));
        m_region.swap(region);
    } catch (const std::exception &) {
        ipc::mapped_region none;
        m_region.swap(none);
        return false;
    }
    m_spoiled = false;
    return true;
}

const uchar *FrameArea::data() const
{
    return static_cast<const uchar *>(m_region.get_address());
}

quint64 FrameArea::length() const
{
    return m_region.get_size();
}

QString FrameArea::name() const
{
    return m_name;
}
