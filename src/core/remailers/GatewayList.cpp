#include "core/remailers/GatewayList.h"

#include "core/pgp/PgpFiles.h"
#include "platform/FailureReport.h"
#include "platform/ProgramPaths.h"

namespace nimbrel {

GatewayList ReadGatewayList(const QString& programDirectory) {
    QStringList lines;
    try {
        lines = readTextLines(joinPath(programDirectory, QStringLiteral("USENET.TXT")));
    } catch (const RuntimeFailure&) {
        return {};
    }
    if (lines.isEmpty()) {
        return {};
    }
    const QString dateLine = lines.takeFirst();
    return {dateLine, lines};
}

}  // namespace nimbrel
