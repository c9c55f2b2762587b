#pragma once

// A thread of its own for objects under test: adopt() moves an object into it, and the
// destructor hands every adopted object back to the thread that made the ObjectThread (so
// that its owner may delete it there) before stopping the thread. Used to put a device or a
// service into another thread than its caller, as a host may.

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QVector>

#include <memory>

namespace velkaron::test {

class ObjectThread
{
public:
    ObjectThread();
    ~ObjectThread();

    ObjectThread(const ObjectThread &) = delete;
    ObjectThread &operator=(const ObjectThread &) = delete;

    // The object must have no parent and live in the calling thread.
    void adopt(QObject *object);
    QThread *thread() { return &m_thread; }

private:
    QThread m_thread;
    QVector<QPointer<QObject>> m_adopted;
};

// A T made for a test that lives in a thread of its own, and is deleted once that thread has
// handed it back.
template<class T> class InThread
{
public:
    InThread()
        : m_object(new T)
    {
        m_thread.adopt(m_object.get());
    }

    T *get() const { return m_object.get(); }
    T *operator->() const { return m_object.get(); }
    QThread *thread() { return m_thread.thread(); }

private:
    std::unique_ptr<T> m_object; // declared first, so destroyed after the thread stopped
    ObjectThread m_thread;
};

} // namespace velkaron::test
