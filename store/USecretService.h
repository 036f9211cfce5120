#pragma once

#include <QByteArray>

// The desktop's Secret Service (through libsecret when the program is built with it). Every call gives up
// quickly: at once when there is no session bus, after a short timeout when nobody answers.
struct TSecretServiceAnswer
{
    bool Answered = false; // the service replied (whether or not it holds the secret)
    QByteArray Secret;     // empty when it holds none
};

TSecretServiceAnswer LookupServiceSecret();
// True when the service stored the secret.
bool StoreServiceSecret(const QByteArray& secret);
