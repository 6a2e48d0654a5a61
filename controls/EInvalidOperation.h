#pragma once

#include <QString>
#include <stdexcept>

// An operation refused by a control (a gauge range set the wrong way round, for instance). It
// travels up to the event loop's dispatcher, which shows the message in a message box.
class EInvalidOperation : public std::runtime_error
{
public:
    explicit EInvalidOperation(const QString &message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }

    QString Message() const { return FMessage; }

private:
    QString FMessage;
};
