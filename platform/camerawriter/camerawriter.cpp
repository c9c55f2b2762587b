/*
 * Writes camera frames into a named shared-memory area for readers in other processes. The area
 * holds a header of headerSize bytes followed by unpadded RGB888 pixels. The header has a 64-bit
 * stamp at offset 0, then the 32-bit width at 8 and the height at 12. create opens or grows the
 * area and maps it. writeFrame copies the pixels and header, then publishes a new stamp. A reader
 * takes a frame as complete once it sees the stamp change.
 */
#include "camerawriter.h"

#include <boost/interprocess/exceptions.hpp>

#include <cstring>

namespace ipc = boost::interprocess;

quint64 CameraWriter::areaSizeFor(const QSize &frameSize)
{
    // Negative sides count as zero. For example, 640 by 480 needs headerSize plus 921600 bytes.
    return headerSize
        + quint64(qMax(0, frameSize.width())) * quint64(qMax(0, frameSize.height())) * 3;
}

CameraWriter::CameraWriter() = default;

CameraWriter::~CameraWriter()
{
    remove();
}

bool CameraWriter::create(const QString &name, quint64 size)
{
    QByteArray path = name.toUtf8();
    if (!path.startsWith('/'))
        path.prepend('/');
    try {
        ipc::permissions permissions(0644);
        ipc::shared_memory_object object(
            ipc::open_or_create, path.constData(), ipc::read_write, permissions);
        ipc::offset_t current = 0;
        object.get_size(current);
        // The area is only grown here, never shrunk, so an existing larger area keeps its size.
        if (quint64(current) < size)
            object.truncate(ipc::offset_t(size));
        ipc::mapped_region region(object, ipc::read_write);
        // Members are swapped in only after every step succeeded, so a failure leaves the earlier
        // mapping in place.
        m_object.swap(object);
        m_region.swap(region);
    } catch (const ipc::interprocess_exception &exception) {
        m_error = QString::fromLocal8Bit(exception.what());
        return false;
    }
    m_name = QString::fromUtf8(path);
    // Continues from the stamp already in an existing area, so readers still see it rise.
    std::memcpy(&m_stamp, data(), sizeof m_stamp);
    m_error.clear();
    return true;
}

QString CameraWriter::errorString() const
{
    return m_error;
}

QString CameraWriter::name() const
{
    return m_name;
}

quint64 CameraWriter::size() const
{
    return m_region.get_size();
}

bool CameraWriter::resize(quint64 size)
{
    try {
        // Unmapped first: a shrunk area would fault under the writer's own mapping too.
        ipc::mapped_region none;
        m_region.swap(none);
        m_object.truncate(ipc::offset_t(size));
        // At size zero the area stays unmapped, so data() is null and writes fail.
        if (size > 0) {
            ipc::mapped_region region(m_object, ipc::read_write);
            m_region.swap(region);
        }
    } catch (const ipc::interprocess_exception &exception) {
        m_error = QString::fromLocal8Bit(exception.what());
        return false;
    }
    return true;
}

bool CameraWriter::writeFrame(const QImage &frame)
{
    if (!writeContent(frame))
        return false;
    publish();
    return true;
}

bool CameraWriter::writeContent(const QImage &frame)
{
    // A frame larger than the area is refused rather than cut.
    if (!data() || frame.isNull() || areaSizeFor(frame.size()) > size())
        return false;
    const QImage pixels = frame.convertToFormat(QImage::Format_RGB888);
    const int width = pixels.width();
    // Width 5 gives 15 bytes per row, while QImage's line holds 16.
    const qsizetype row = qsizetype(width) * 3;
    uchar *target = data() + headerSize;
    // QImage pads its lines to four bytes; the area's lines have no padding.
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(target + row * y, pixels.constScanLine(y), size_t(row));
    // Written after the pixels; only publish makes the frame visible as new.
    writeHeader(width, pixels.height());
    return true;
}

void CameraWriter::writeHeader(qint32 width, qint32 height)
{
    if (!data())
        return;
    std::memcpy(data() + 8, &width, sizeof width);
    std::memcpy(data() + 12, &height, sizeof height);
}

void CameraWriter::publish()
{
    if (!data())
        return;
    // Counts from the writer's own copy and does not reread the area.
    ++m_stamp;
    // Pixels and header are complete before a reader can see the new stamp.
    __atomic_store_n(reinterpret_cast<quint64 *>(data()), m_stamp, __ATOMIC_RELEASE);
}

quint64 CameraWriter::stamp() const
{
    return m_stamp;
}

void CameraWriter::remove()
{
    if (m_name.isEmpty())
        return;
    // Removes only the name; existing mappings, this one included, stay valid until unmapped.
    ipc::shared_memory_object::remove(m_name.toUtf8().constData());
    m_name.clear();
}

uchar *CameraWriter::data() const
{
    // Null while unmapped, which the checks on data() rely on.
    return static_cast<uchar *>(m_region.get_address());
}
