/*
 * Runs one QThread for the object's lifetime and moves adopted objects into it; on destruction it
 * moves each surviving object back to the thread running the destructor, then quits the worker and
 * joins it.
 */
#include "objectthread.h"

#include <QMetaObject>

namespace velkaron::test {

ObjectThread::ObjectThread()
{
    m_thread.setObjectName(QStringLiteral("ObjectThread"));
    m_thread.start();
}

ObjectThread::~ObjectThread()
{
    QThread *home = QThread::currentThread();
    // The QPointer turns null for an object deleted meanwhile, so such an object is skipped.
    for (const QPointer<QObject> &object : qAsConst(m_adopted)) {
        if (!object)
            continue;
        // Only the thread an object lives in may move it away.
        QMetaObject::invokeMethod(
            object, [object, home] { object->moveToThread(home); }, Qt::BlockingQueuedConnection);
    }
    m_thread.quit();
    m_thread.wait();
}

void ObjectThread::adopt(QObject *object)
{
    object->moveToThread(&m_thread);
    m_adopted.append(object);
}

} // namespace velkaron::test
