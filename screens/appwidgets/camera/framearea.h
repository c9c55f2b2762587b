#pragma once

// Internal to the library: the read-only mapping of a camera's shared-memory area.

#include "mappedreadguard.h"

#include <QString>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

/*
 * One shared-memory object opened read-only and mapped whole. open() replaces the object and
 * its mapping only once the new one is mapped, so a failure keeps the mapping in use (of the
 * old object, even when that object is gone). The object's writer may change its size at any
 * time: refresh() follows it before each look, and read() survives a shrink during the read.
 * Errors are the system's texts; nothing is thrown.
 */
class FrameArea
{
public:
    static constexpr quint64 headerSize = 16;

    // The area of that name ("/" put in front when missing); false and the system's text in
    // *errorText when it cannot be opened or mapped (an empty area cannot be mapped).
    bool open(const QString &name, QString *errorText);
    // Whether an object is held.
    bool isOpen() const;

    // Maps the object anew when its size is no longer the mapped length (or a read found it
    // shorter). False, with nothing mapped, while it cannot hold a frame's header.
    bool refresh();
    // Runs read(data(), length()). False when the object turned out shorter during the read:
    // from then on the mapping read as zeros, and the next refresh() maps the object anew.
    template<typename Read> bool read(Read &&read)
    {
        const MappedReadGuard guard(data(), length());
        read(data(), length());
        m_spoiled = guard.spoiled();
        return !m_spoiled;
    }

    // The mapped bytes; null and 0 while nothing is mapped.
    const uchar *data() const;
    quint64 length() const;

    // The name of the object held, with its leading "/".
    QString name() const;

private:
    boost::interprocess::shared_memory_object m_object;
    boost::interprocess::mapped_region m_region;
    QString m_name;
    bool m_spoiled = false;
};
