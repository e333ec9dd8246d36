#include "core/remailers/mix/MixCrypto.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

namespace nimbrel {

namespace {

template <typename T, void (*release)(T*)>
struct Releaser {
    void operator()(T* p) const { release(p); }
};
using CipherContext =
    std::unique_ptr<EVP_CIPHER_CTX, Releaser<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Releaser<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using BigNumber = std::unique_ptr<BIGNUM, Releaser<BIGNUM, BN_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Releaser<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Releaser<OSSL_PARAM, OSSL_PARAM_free>>;

const unsigned char* bytesOf(QByteArrayView data) {
    return reinterpret_cast<const unsigned char*>(data.data());
}

BigNumber bigNumber(QByteArrayView bigEndian) {
    return BigNumber(BN_bin2bn(bytesOf(bigEndian), static_cast<int>(bigEndian.size()), nullptr));
}

}  // namespace

std::optional<QByteArray> mixRandomBytes(qsizetype count) {
    QByteArray bytes(count, Qt::Uninitialized);
    if (count > 0 &&
        RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1) {
        return std::nullopt;
    }
    return bytes;
}

QByteArray mixMd5(QByteArrayView data) {
    QByteArray digest(16, Qt::Uninitialized);
    unsigned int size = 0;
    EVP_Digest(data.data(), static_cast<size_t>(data.size()),
               reinterpret_cast<unsigned char*>(digest.data()), &size, EVP_md5(), nullptr);
    return digest;
}

QByteArray tripleDesCbcEncrypt(QByteArrayView key24, QByteArrayView iv8, QByteArrayView data) {
    Q_ASSERT(key24.size() == 24 && iv8.size() == 8 && data.size() % 8 == 0);
    const CipherContext context(EVP_CIPHER_CTX_new());
    QByteArray out(data.size(), Qt::Uninitialized);
    int written = 0;
    auto* target = reinterpret_cast<unsigned char*>(out.data());
    if (!context ||
        EVP_EncryptInit_ex(context.get(), EVP_des_ede3_cbc(), nullptr, bytesOf(key24),
                           bytesOf(iv8)) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_EncryptUpdate(context.get(), target, &written, bytesOf(data),
                          static_cast<int>(data.size())) != 1 ||
        written != data.size()) {
        return {};
    }
    return out;
}

void MixRsaKey::Free::operator()(evp_pkey_st* key) const {
    EVP_PKEY_free(key);
}

std::optional<MixRsaKey> MixRsaKey::fromParts(QByteArrayView modulus, QByteArrayView exponent) {
    const BigNumber n = bigNumber(modulus);
    const BigNumber e = bigNumber(exponent);
    const ParamBuilder builder(OSSL_PARAM_BLD_new());
    if (!n || !e || !builder || BN_is_zero(n.get()) || BN_is_zero(e.get()) ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1) {
        return std::nullopt;
    }
    const Params params(OSSL_PARAM_BLD_to_param(builder.get()));
    const KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1 ||
        EVP_PKEY_fromdata(context.get(), &key, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) {
        return std::nullopt;
    }
    MixRsaKey result;
    result.m_key = std::shared_ptr<evp_pkey_st>(key, Free());
    return result;
}

int MixRsaKey::bits() const {
    return m_key ? EVP_PKEY_get_bits(m_key.get()) : 0;
}

std::optional<QByteArray> MixRsaKey::encrypt(QByteArrayView data) const {
    const KeyContext context(EVP_PKEY_CTX_new(m_key.get(), nullptr));
    size_t size = 0;
    if (!context || EVP_PKEY_encrypt_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_encrypt(context.get(), nullptr, &size, bytesOf(data),
                         static_cast<size_t>(data.size())) != 1) {
        return std::nullopt;
    }
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    if (EVP_PKEY_encrypt(context.get(), reinterpret_cast<unsigned char*>(out.data()), &size,
                         bytesOf(data), static_cast<size_t>(data.size())) != 1) {
        return std::nullopt;
    }
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

}  // namespace nimbrel
