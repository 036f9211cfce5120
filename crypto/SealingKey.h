#pragma once

#include "crypto/Cipher.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

// A key derived once from a pass phrase and a salt (PBKDF2 as in the envelope), held in memory only, that
// seals any number of short values. Each value carries its own random nonce in the counter block, so no
// two values share key stream, and its own authentication code over nonce and ciphertext.
// Sealed form: salt | verifier | nonce | ciphertext | authentication code.
class TSealingKey
{
public:
    static constexpr int NonceLength = 8;

    // Derives the key; the salt must have SaltLengthOfMode(ModeForPassPhrase(passPhrase.size())) bytes.
    TSealingKey(const QByteArray& passPhrase, const QByteArray& salt);
    ~TSealingKey();
    TSealingKey(const TSealingKey&) = delete;
    TSealingKey& operator=(const TSealingKey&) = delete;

    // A fresh random salt for a pass phrase of this length.
    static QByteArray NewSalt(qsizetype passPhraseLength);
    // The salt a sealed value names, or an empty array when it is too short to hold one.
    static QByteArray SaltOf(const QByteArray& sealed, qsizetype passPhraseLength);

    const QByteArray& Salt() const { return FSalt; }
    QByteArray Seal(const QByteArray& plain) const;
    // The plain value, or nothing when the value was not sealed under this key or was changed.
    std::optional<QByteArray> Open(const QByteArray& sealed) const;

private:
    QByteArray FSalt;
    uint8_t FVerifier[VerifierLength];
    // Key schedule and MAC key set up, counter at zero: every value starts from a copy.
    CipherContext FStart;
};
