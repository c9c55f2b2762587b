#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

/*
 * The dialogue module's settings: each key with its type and default, read through the
 * host's answer to (key, default). An answer that is invalid, does not convert to the key's
 * type, or is a negative or non-finite number of seconds gives the default and a warning
 * naming the key; any other answer is taken as given, 0 included. Nothing is cached: every
 * read asks the host again.
 */
class DialogSettings
{
public:
    enum Key {
        ProcessFrontObstacle,
        FrequencyNameSaid,
        UseResetAnchor,
        TimeoutResetAnchor,
        InterruptWords,
        ContinueWords,
        AsrMaxFinalCount,
        AsrTimeoutFinal,
        TimeoutAsrInterruptVariant,
        TimeoutGeneralUnlock,
        UseSigns,
        MaleSign,
        FemaleSign,
        FriendsSign,
        UnknownSign,
        ResetHeadTimeout,
        TimeoutFakeFaces,
        SpeakWithAll,
        AsrBlockGreeting,
    };
    using Reader = std::function<QVariant(const QString &key, const QVariant &defaultValue)>;

    void setReader(Reader reader);

    // The key as the host stores it, such as "/dialog/asrMaxFinalCount".
    static QString name(Key key);
    // The default passed with the key; texts translated in the context VelkaronDialogModule.
    static QVariant defaultValue(Key key);

    bool boolean(Key key) const;
    int integer(Key key) const;
    // Keys counted in seconds, whole or not.
    double seconds(Key key) const;
    QString text(Key key) const;
    QStringList textList(Key key) const;

    // Whole milliseconds of a number of seconds, within what QTimer can wait: negative and
    // not-a-number give 0, too large the longest wait.
    static int milliseconds(double seconds);

private:
    QVariant value(Key key) const;

    Reader m_reader;
};
