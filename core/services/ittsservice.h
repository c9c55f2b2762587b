#pragma once

#include "id.h"
#include "replica.h"
#include "velkaron_export.h"

#include <QObject>
#include <QString>
#include <QUuid>

/*
 * Speech synthesis. An implementation must supply start(), cancel() and continue_speech();
 * without its own settings the voice is empty, rate and pitch are 0, and the setters,
 * setDefaults() and test() do nothing. The units of rate and pitch are the service's.
 */
class VELKARON_EXPORT ITTSService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString voice READ voice WRITE setVoice)
    Q_PROPERTY(int rate READ rate WRITE setRate)
    Q_PROPERTY(int pitch READ pitch WRITE setPitch)

public:
    explicit ITTSService(QObject *parent = nullptr);

    virtual QString voice() const;
    virtual void setVoice(const QString &);
    virtual int rate() const;
    virtual void setRate(const int &);
    virtual int pitch() const;
    virtual void setPitch(const int &);
    // Returns the service to its default settings.
    virtual void setDefaults();

public slots:
    /*
     * Speaks the text and returns the id of the speech job (null when nothing was started).
     * `id` and `type` name the answer-base record the text comes from; what `terminate`,
     * `publish` and `ignore_saving` do is the service's. Calls by name may leave out trailing
     * arguments, which then take these defaults.
     */
    virtual QUuid start(const QString &text, const bool &terminate = true,
        const bool &publish = true, const ID &id = ID(0, QUuid()),
        const Replica::Type &type = Replica::DefaultType, const bool &ignore_saving = false)
        = 0;
    // Stops the current speech.
    virtual void cancel() = 0;
    // Resumes speech that was interrupted.
    virtual void continue_speech() = 0;
    virtual void test();

signals:
    // Speaking of a job (by the id start() returned) or of a text began (true) or ended (false).
    // The two signals share a name: connect with qOverload.
    void process(const QUuid &uuid, const bool &state);
    void process(const QString &text, const bool &state);
};
