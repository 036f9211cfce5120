#pragma once

// The password-based counter-mode cipher of the data files' envelope: AES in counter mode, authenticated by
// HMAC-SHA1, under a key derived by PBKDF2.

#include "crypto/Aes.h"
#include "crypto/Sha1.h"

#include <cstddef>
#include <cstdint>

inline constexpr int PassPhraseTooLong = -100;
inline constexpr int BadMode = -101;
inline constexpr unsigned MaxPassPhraseLength = 128;
inline constexpr int VerifierLength = 2;
inline constexpr int AuthCodeLength = 10;
inline constexpr uint32_t KeyIterations = 1000;

struct CipherContext
{
    uint8_t Nonce[16];
    uint8_t KeyStream[16];
    AesContext Aes;
    HmacSha1Context Hmac;
    uint32_t StreamPos;
    uint32_t PassPhraseLength;
    int32_t Mode;
};

// Mode 1, 2, 3 from the pass phrase length (below 32 bytes, below 48, longer).
int32_t ModeForPassPhrase(size_t passPhraseLength);
inline constexpr int KeyLengthOfMode(int mode)
{
    return 8 * mode + 8;
}
inline constexpr int SaltLengthOfMode(int mode)
{
    return 4 * mode + 4;
}
// Salt, verifier and authentication code together.
inline constexpr int OverheadOfMode(int mode)
{
    return SaltLengthOfMode(mode) + VerifierLength + AuthCodeLength;
}

// Status 0, PassPhraseTooLong or BadMode; on an error the context is left as it was.
int CipherInit(int mode, const uint8_t* passPhrase, unsigned passPhraseLength, const uint8_t* salt,
               uint8_t verifier[VerifierLength], CipherContext& context);
// Encrypts in place, then authenticates the ciphertext.
void CipherEncrypt(uint8_t* data, size_t length, CipherContext& context);
// Authenticates the ciphertext, then decrypts in place.
void CipherDecrypt(uint8_t* data, size_t length, CipherContext& context);
// The authentication code of everything since CipherInit; returns its length.
int CipherFinish(uint8_t code[AuthCodeLength], CipherContext& context);
