#pragma once

#include <QString>
#include <stdexcept>

// Raised for file and decryption failures; the application object reports it to the user.
class EQuillonError : public std::runtime_error
{
public:
    explicit EQuillonError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

class EFileError : public EQuillonError
{
public:
    using EQuillonError::EQuillonError;
};
