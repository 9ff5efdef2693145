#pragma once
// Base of every exception the suite raises: a message a person can read.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception
{
public:
    explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// The message of an exception caught as "...": ours, a standard one, or "unknown exception".
QString DescribeException(const std::exception_ptr &E);
