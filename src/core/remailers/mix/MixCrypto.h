#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>
#include <optional>

struct evp_pkey_st;

namespace nimbrel {

// The few primitives a Mixmaster packet is made of, all through OpenSSL's EVP interface and its
// cryptographic random source. Nothing here keeps state between calls.

// count bytes from the cryptographic random source; nullopt when it cannot give them.
std::optional<QByteArray> mixRandomBytes(qsizetype count);
QByteArray mixMd5(QByteArrayView data);
// EDE triple DES in CBC mode without padding: data is a whole number of 8-byte blocks.
QByteArray tripleDesCbcEncrypt(QByteArrayView key24, QByteArrayView iv8, QByteArrayView data);

// A remailer's RSA public key, from the big-endian modulus and exponent a key block carries.
class MixRsaKey {
  public:
    static std::optional<MixRsaKey> fromParts(QByteArrayView modulus, QByteArrayView exponent);

    int bits() const;
    int bytes() const { return (bits() + 7) / 8; }
    // RSAES-PKCS1-v1_5; nullopt when the data does not fit or the library fails.
    std::optional<QByteArray> encrypt(QByteArrayView data) const;

  private:
    struct Free {
        void operator()(evp_pkey_st* key) const;
    };
    std::shared_ptr<evp_pkey_st> m_key;
};

}  // namespace nimbrel
