#pragma once

// Collects the Qt messages of one logging category, from every thread, while it lives; the
// messages still reach the handler that was installed before.

#include <QString>
#include <QStringList>

namespace velkaron::test {

class MessageCapture
{
public:
    explicit MessageCapture(const char *category);
    ~MessageCapture();

    QStringList messages() const;
    // How many messages are exactly `text`, or begin with it followed by a blank.
    int count(const QString &text) const;

private:
    Q_DISABLE_COPY(MessageCapture)
};

} // namespace velkaron::test
