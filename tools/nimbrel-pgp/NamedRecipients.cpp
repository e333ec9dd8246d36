#include "tools/nimbrel-pgp/NamedRecipients.h"

#include <algorithm>
#include <memory>

#include <gpgme.h>

#include "tools/nimbrel-pgp/KeyRing.h"

namespace nimbrel {

namespace {

struct ContextRelease {
    void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};
struct DataRelease {
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};
using ContextHandle = std::unique_ptr<gpgme_context, ContextRelease>;
using DataHandle = std::unique_ptr<gpgme_data, DataRelease>;

bool gpgReadsAsSubstring(const QString& userId) {
    const bool printableAscii = std::all_of(userId.cbegin(), userId.cend(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7f;
    });
    return printableAscii && !userId.isEmpty() && userId.front() != QLatin1Char(' ') &&
           userId.back() != QLatin1Char(' ') && !isKeyIdForm(userId);
}

// GPGME's recipient string: one recipient a line.
QByteArray substringSearches(const QStringList& userIds) {
    QByteArray searches;
    for (const QString& userId : userIds) {
        searches += '*' + userId.toLatin1() + '\n';
    }
    return searches;
}

}  // namespace

bool encryptToNamedKeys(const QStringList& userIds, const QByteArray& plainText,
                        const QByteArray& literalName, bool armoured, bool textMode,
                        GpgME::Data& cipherText) {
    if (userIds.isEmpty() || !std::all_of(userIds.cbegin(), userIds.cend(), gpgReadsAsSubstring)) {
        return false;
    }
    gpgme_ctx_t rawContext = nullptr;
    if (gpgme_new(&rawContext) != 0) {
        return false;
    }
    const ContextHandle context(rawContext);
    // No pass phrase is ever needed to encrypt to public keys, so the session's pass-phrase
    // handling is not set up here.
    if (gpgme_set_protocol(context.get(), GPGME_PROTOCOL_OpenPGP) != 0) {
        return false;
    }
    gpgme_set_offline(context.get(), 1);
    gpgme_set_armor(context.get(), armoured ? 1 : 0);
    gpgme_set_textmode(context.get(), textMode ? 1 : 0);

    gpgme_data_t rawPlain = nullptr;
    if (gpgme_data_new_from_mem(&rawPlain, plainText.constData(),
                                static_cast<size_t>(plainText.size()), 0) != 0) {
        return false;
    }
    const DataHandle plain(rawPlain);
    gpgme_data_set_file_name(plain.get(), literalName.constData());
    gpgme_data_t rawCipher = nullptr;
    if (gpgme_data_new(&rawCipher) != 0) {
        return false;
    }
    GpgME::Data cipher(rawCipher);  // owns rawCipher from here on

    const QByteArray recipients = substringSearches(userIds);
    // PGP 2.x asked nothing about trust; a key in the ring is trusted for encryption.
    if (gpgme_op_encrypt_ext(context.get(), nullptr, recipients.constData(),
                             GPGME_ENCRYPT_ALWAYS_TRUST, plain.get(), rawCipher) != 0) {
        return false;
    }
    const gpgme_encrypt_result_t result = gpgme_op_encrypt_result(context.get());
    if (result == nullptr || result->invalid_recipients != nullptr) {
        return false;
    }
    cipherText = cipher;
    return true;
}

}  // namespace nimbrel
