#pragma once

#include "kandril_export.h"
#include "messagehandler.h"

#include <QDate>
#include <QString>

namespace kandril {

/*
 * "system.statistic": appends the page's records ("data", a list of texts written as UTF-8
 * with nothing added: the page brings its separators and line ends) to the CSV file named
 * by "topic" in a folder per period below the base directory. Nothing is replied; a topic
 * that is empty or would leave its folder (a separator, "..", a control character) is
 * refused, and a refused topic, a folder not made, a file not opened or not fully written
 * is logged as a warning. A message is appended whole or not at all: when a write fails
 * (a full disk), the file is cut back to its size before the message and the warning gives
 * the system's reason.
 */
class KANDRIL_EXPORT StatisticEventHandler : public MessageHandler
{
public:
    explicit StatisticEventHandler(const QString &directory);
    ~StatisticEventHandler() override;

    QString topic() const;
    // "year", "month", "week", anything else (compared case-sensitively) a folder per day.
    void setPeriodicity(const QString &period);
    void handle(Message message) override;

    /*
     * The folder of the period that holds the date: "yyyy" for "year", "MM.yyyy" for
     * "month", the week's Monday and Sunday as "dd.MM.yyyy-dd.MM.yyyy" for "week", else the
     * day as "dd.MM.yyyy".
     */
    static QString periodFolder(const QString &period, const QDate &date);

private:
    QString m_directory;
    QString m_periodicity;
};

} // namespace kandril
