// The program's own list files as a user or a download may leave them: EMAIL.TXT (the mail
// programs), URLS.TXT (the Web menu) and USENET.TXT (the news gateways). The first byte picks
// the file.
#include "core/mail/MailerList.h"
#include "core/remailers/GatewayList.h"
#include "core/web/WebPages.h"
#include "targets/FuzzSupport.h"

using namespace nimbrel;
using namespace nimbrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int which = input.ConsumeIntegralInRange(0, 2);
    const QByteArray bytes = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());
    const QString folder = workFolder().path();
    if (which == 0) {
        putFile(MailerListFileName, bytes);
        const MailerList list = LoadMailerList(folder);
        NIMBREL_FUZZ_CHECK(list.records.size() <= MailerButtonCount);
    } else if (which == 1) {
        putFile(WebPageListFileName, bytes);
        const QStringList lines = ReadWebPageList(folder);
        for (const QString& caption : WebMenuCaptions(lines)) {
            WebPageAddress(lines, caption);
        }
    } else {
        putFile(QStringLiteral("USENET.TXT"), bytes);
        const GatewayList gateways = ReadGatewayList(folder);
        NIMBREL_FUZZ_CHECK(gateways.entries.size() <= bytes.count('\n') + 1);
    }
    return 0;
}
