#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class StandinPrinter;

/*
 * The paper of the stand-in host's receipt printer: each ticket the printer is asked to
 * print, as the file was at that moment, becomes a file in the output folder, numbered in
 * the order asked: a PNG ticket is copied ("ticket-1.png"), an HTML ticket is laid out by the
 * browser engine and printed to PDF on 80 mm wide paper ("ticket-2.pdf"); one ticket at a
 * time. Lives in the GUI thread, which runs the browser engine; the printer may live in
 * another.
 */
class TicketRenderer : public QObject
{
    Q_OBJECT

public:
    explicit TicketRenderer(const QString &folder, QObject *parent = nullptr);
    ~TicketRenderer() override;

    // The printer's tickets go to this renderer from now on; it must outlive the printer's use.
    void attach(StandinPrinter *printer);
    // Puts out a ticket by the suffix of its name; from any thread.
    void render(const QString &ticket, const QByteArray &content);
    // Tickets not put out yet.
    int pending() const { return m_queue.size() + (m_busy ? 1 : 0); }

signals:
    void rendered(const QString &ticket, const QString &output);
    void failed(const QString &ticket, const QString &reason);

private:
    struct Ticket
    {
        QString name;
        QByteArray content;
        QString output;
    };

    void enqueue(const Ticket &ticket);
    void next();
    void finish(const Ticket &ticket, bool done, const QString &reason = QString());

    QString m_folder;
    int m_count = 0;
    QList<Ticket> m_queue;
    bool m_busy = false;
    Ticket m_current;
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEnginePage> m_page;
};
