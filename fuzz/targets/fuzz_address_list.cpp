// The address rows, the sender's address and name and the subject, as typed, pasted or read
// from the settings, checked and turned into the envelope and the header block: nothing that
// goes out holds a control character (but the CR LF that ends a header line and the tab that
// headers read as a blank), no address holds a blank, and the From: line names the sender's
// address and no other.
#include "core/mail/AddressList.h"
#include "core/mail/OutgoingMail.h"
#include "core/mail/SmtpHeaderBlock.h"
#include "core/state/AppState.h"
#include "core/state/PlainMessage.h"
#include "core/text/ControlCharacters.h"
#include "targets/FuzzSupport.h"

#include <QDateTime>

using namespace nimbrel;
using namespace nimbrel::fuzz;

namespace {

bool isPlainAddressText(const QString& address) {
    return std::none_of(address.begin(), address.end(),
                        [](QChar c) { return isControlCharacter(c) || c == QLatin1Char(' '); });
}

// Every CR of the block opens a line end, every LF closes one, and no other control character
// but the tab is there.
bool holdsOnlyLineEnds(const QString& block) {
    for (qsizetype i = 0; i < block.size(); ++i) {
        const QChar c = block.at(i);
        if (c == QLatin1Char('\r')) {
            if (i + 1 >= block.size() || block.at(i + 1) != QLatin1Char('\n')) {
                return false;
            }
        } else if (c == QLatin1Char('\n')) {
            if (i == 0 || block.at(i - 1) != QLatin1Char('\r')) {
                return false;
            }
        } else if (isControlCharacter(c) && c != QLatin1Char('\t')) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const auto text = [&input] {
        return QString::fromUtf8(QByteArray::fromStdString(input.ConsumeRandomLengthString(512)));
    };

    const QString row = text();
    const AddressList list = ParseAddressList(row);
    NIMBREL_FUZZ_CHECK(list.error.isEmpty() || list.mailboxes.isEmpty());
    for (const Mailbox& mailbox : list.mailboxes) {
        NIMBREL_FUZZ_CHECK(!mailbox.address.isEmpty() && isPlainAddressText(mailbox.address));
        NIMBREL_FUZZ_CHECK(firstControlCharacter(mailbox.displayName) < 0);
        NIMBREL_FUZZ_CHECK(firstControlCharacter(mailbox.typed) < 0);
    }

    AppState state;
    state.EmailAddress = text();
    state.RealName = text();
    PlainMessage message;
    message.setHeaderText(1, row);
    message.setHeaderText(2, text());
    message.setHeaderText(3, text());
    message.setHeaderText(4, text());
    const auto prepared = PrepareOutgoingMail(state, message);
    const OutgoingMail* mail = std::get_if<OutgoingMail>(&prepared);
    if (mail == nullptr) {
        return 0;
    }
    NIMBREL_FUZZ_CHECK(isPlainAddressText(mail->sender));
    NIMBREL_FUZZ_CHECK(!mail->recipients.isEmpty());
    for (const QString& recipient : mail->recipients) {
        NIMBREL_FUZZ_CHECK(isPlainAddressText(recipient));
    }
    const QString block =
        SmtpHeaderBlock(mail->header, QDateTime(QDate(2027, 1, 3), QTime(6, 0), Qt::UTC));
    NIMBREL_FUZZ_CHECK(holdsOnlyLineEnds(block));

    // The From: line read back as an address list: one mailbox, the sender's. Only for a sender
    // the list syntax can carry inside angle brackets (the empty one is the null sender).
    static const QString listSyntax = QStringLiteral("\"(),\\<>");
    if (mail->sender.isEmpty() || std::any_of(mail->sender.begin(), mail->sender.end(),
                                              [](QChar c) { return listSyntax.contains(c); })) {
        return 0;
    }
    const qsizetype from = block.indexOf(QLatin1String("\r\nFrom: "));
    NIMBREL_FUZZ_CHECK(from >= 0);
    // The line with its folds undone: a long name goes as several encoded words.
    QString value;
    for (qsizetype i = from + 8; i < block.size(); ++i) {
        if (block.at(i) == QLatin1Char('\r')) {
            if (i + 2 >= block.size() || block.at(i + 2) != QLatin1Char(' ')) {
                break;
            }
            i += 1;
        } else {
            value += block.at(i);
        }
    }
    const AddressList fromList = ParseAddressList(value);
    NIMBREL_FUZZ_CHECK(fromList.error.isEmpty());
    NIMBREL_FUZZ_CHECK(fromList.mailboxes.size() == 1);
    NIMBREL_FUZZ_CHECK(fromList.mailboxes.first().address == mail->sender);
    return 0;
}
