#include "standinsignalrecorder.h"

StandinSignalRecorder::StandinSignalRecorder(QObject *sender, StandinCalls *record, QObject *parent)
    : QObject(parent)
    , m_record(record)
{
    const QMetaObject *meta = sender->metaObject();
    // Each recorded signal calls a method of this object that QObject does not have.
    const int firstOwn = QObject::staticMetaObject.methodCount();
    for (int index = firstOwn; index < meta->methodCount(); ++index) {
        const QMetaMethod method = meta->method(index);
        // A signal with default arguments has a clone per shorter form; an emission reaches
        // the connections of every clone, so only the full form is recorded.
        if (method.methodType() != QMetaMethod::Signal
            || (method.attributes() & QMetaMethod::Cloned))
            continue;
        QMetaObject::connect(
            sender, index, this, firstOwn + m_signals.size(), Qt::DirectConnection);
        m_signals.append(method);
    }
}

int StandinSignalRecorder::qt_metacall(QMetaObject::Call call, int id, void **arguments)
{
    id = QObject::qt_metacall(call, id, arguments);
    if (id < 0 || call != QMetaObject::InvokeMetaMethod)
        return id;
    if (id < m_signals.size()) {
        const QMetaMethod &method = m_signals.at(id);
        QVariantList values;
        // arguments[0] is the place of a return value.
        for (int i = 0; i < method.parameterCount(); ++i) {
            const int type = method.parameterType(i);
            values.append(
                type == QMetaType::UnknownType ? QVariant() : QVariant(type, arguments[i + 1]));
        }
        m_record->record(QString::fromLatin1(method.name()), values);
    }
    return id - m_signals.size();
}
