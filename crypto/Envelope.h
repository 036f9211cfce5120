#pragma once

// The envelope of the encrypted data files, and the streams that read and write it.

#include "crypto/Cipher.h"
#include "crypto/SaltGenerator.h"

#include <QByteArray>
#include <cstdint>

class QIODevice;

inline constexpr int32_t DefaultBufferSize = 262144;

class TCrypt
{
public:
    TCrypt(const QByteArray& passPhrase, int32_t bufferSize);
    ~TCrypt();
    TCrypt(const TCrypt&) = delete;
    TCrypt& operator=(const TCrypt&) = delete;

    int32_t Mode;
    CipherContext Context;
    QByteArray PassPhrase;
    int32_t BufferSize;
    uint8_t* Buffer;
};

class TEncryption : public TCrypt
{
public:
    // Why the last DecryptStream returned false.
    enum class TFailure
    {
        None,
        TooShort,
        WrongPassPhrase,
        WrongAuthCode,
        ReadError,
        WriteError
    };

    TEncryption(const QByteArray& passPhrase, int32_t bufferSize);
    ~TEncryption();

    // Encrypts the source from its position to its end into the complete envelope at the target.
    bool EncryptStream(QIODevice& source, QIODevice& target);
    // Reads one envelope of encryptedLength bytes; writes the plain content to target unless it is null.
    // True only when the verifier and the authentication code both match.
    bool DecryptStream(QIODevice& source, QIODevice* target, qint64 encryptedLength);
    TFailure LastFailure() const { return FLastFailure; }
    // The same on a whole envelope in memory, without a second buffer: data becomes the envelope, or the
    // plain content (what could be decrypted, when DecryptInPlace returns false for a wrong code).
    bool EncryptInPlace(QByteArray& data);
    bool DecryptInPlace(QByteArray& data);

    bool WriteHeader(QIODevice& target);
    bool WriteTrailer(QIODevice& target);
    bool ReadHeader(QIODevice& source);
    bool CheckTrailer(QIODevice& source);

private:
    SaltGenerator FSalts;
    TFailure FLastFailure = TFailure::None;
};
