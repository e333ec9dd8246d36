// The remailers' key ring as gpg lists it, with user IDs of any content: a key is offered only
// for a listed address, with a fingerprint fit for a file name and a command line, and no user
// ID or address breaks its line.
#include "core/remailers/RemailerKeyRing.h"
#include "targets/FuzzSupport.h"

#include <QRegularExpression>

using namespace nimbrel;
using namespace nimbrel::fuzz;

namespace {

bool plainAddress(const QString& address) {
    static const QRegularExpression unfit(QStringLiteral(R"([\s"<>\\A-Z])"));
    return address.contains(QLatin1Char('@')) && !unfit.match(address).hasMatch();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray listing = bytesOf(data, size);
    const QSet<QString> listed = listedRemailerAddresses(linesOf(listing));
    for (const QString& address : listed) {
        NIMBREL_FUZZ_CHECK(plainAddress(address));
    }
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{32,64}$"));
    for (const RingKey& key : readColonListing(listing, listed)) {
        NIMBREL_FUZZ_CHECK(key.block.isEmpty());
        for (const QString& userId : key.userIds) {
            NIMBREL_FUZZ_CHECK(!userId.contains(QLatin1Char('\n')));
            const QString address = userIdAddress(userId);
            NIMBREL_FUZZ_CHECK(address.isEmpty() || plainAddress(address));
        }
        if (key.offered()) {
            NIMBREL_FUZZ_CHECK(listed.contains(key.remailer));
            NIMBREL_FUZZ_CHECK(hex.match(key.fingerprint).hasMatch());
        } else {
            NIMBREL_FUZZ_CHECK(!key.reason.isEmpty());
        }
    }
    return 0;
}
