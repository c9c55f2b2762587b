/*
 * Default bodies let an implementation override only the settings it supports; the others answer
 * empty or zero and ignore their arguments.
 */
#include "ittsservice.h"

ITTSService::ITTSService(QObject *parent)
    : QObject(parent)
{ }

QString ITTSService::voice() const
{
    return QString();
}

void ITTSService::setVoice(const QString &)
{ }

int ITTSService::rate() const
{
    return 0;
}

void ITTSService::setRate(const int &)
{ }

int ITTSService::pitch() const
{
    return 0;
}

void ITTSService::setPitch(const int &)
{ }

void ITTSService::setDefaults()
{ }

void ITTSService::test()
{ }
