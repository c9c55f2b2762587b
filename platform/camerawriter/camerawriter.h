#pragma once

#include <QImage>
#include <QString>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

/*
 * Writes camera frames into a POSIX shared-memory area as the robot's camera process does:
 *
 *   offset 0   8 bytes, unsigned   stamp: the frame counter, written last
 *   offset 8   4 bytes, signed     width
 *   offset 12  4 bytes, signed     height
 *   offset 16  width * height * 3  pixels, RGB888, rows without padding
 *
 * The area is created at its final size before the first frame and changes its size only
 * through resize(), with which a test misbehaves. The writer removes the area when it is
 * destroyed.
 */
class CameraWriter
{
public:
    static constexpr quint64 headerSize = 16;

    // The bytes an area needs for frames of that size.
    static quint64 areaSizeFor(const QSize &frameSize);

    CameraWriter();
    ~CameraWriter();
    CameraWriter(const CameraWriter &) = delete;
    CameraWriter &operator=(const CameraWriter &) = delete;

    // Creates the area ("/" put in front of a name without one) with `size` bytes, or
    // opens the existing one, growing it to `size` when smaller; the stamp goes on from the
    // area's. False, with errorString(), when that fails.
    bool create(const QString &name, quint64 size);
    QString errorString() const;
    QString name() const;
    // The size of the area as mapped.
    quint64 size() const;
    // Sets the area's size, also below what readers have mapped, as a misbehaving camera
    // process may; this writer's own mapping follows (none at 0). False when that fails.
    bool resize(quint64 size);

    // writeContent() and publish(): a complete frame. False when it does not fit the area.
    bool writeFrame(const QImage &frame);
    // The pixels (converted to RGB888 when needed) and the header, without a new stamp.
    bool writeContent(const QImage &frame);
    // A header as given, for frames a reader must refuse; the pixels stay as they are.
    void writeHeader(qint32 width, qint32 height);
    // Makes what was written a new frame: the stamp counts one up.
    void publish();
    quint64 stamp() const;

    // Removes the area's name now; the mapping stays usable until destruction.
    void remove();

private:
    uchar *data() const;

    boost::interprocess::shared_memory_object m_object;
    boost::interprocess::mapped_region m_region;
    QString m_name;
    QString m_error;
    quint64 m_stamp = 0;
};
