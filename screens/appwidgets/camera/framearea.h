#pragma once

// Internal to the library: the read-only mapping of a camera's shared-memory area.

#include <QString>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

/*
 * One shared-memory object opened read-only and mapped whole. open() replaces the object
 * only once the new one is open, and the mapping only once the new one is mapped, so a
 * failure keeps the mapping in use (of the old object, even when that object is gone).
 * Errors are the system's texts; nothing is thrown.
 */
class FrameArea
{
public:
    // The area of that name ("/" put in front when missing); false and the system's text in
    // *errorText when it cannot be opened or mapped (an empty area cannot be mapped).
    bool open(const QString &name, QString *errorText);

    // The mapped bytes; null and 0 while nothing is mapped.
    const uchar *data() const;
    quint64 length() const;

    // The name of the object held, with its leading "/".
    QString name() const;

private:
    boost::interprocess::shared_memory_object m_object;
    boost::interprocess::mapped_region m_region;
    QString m_name;
};
