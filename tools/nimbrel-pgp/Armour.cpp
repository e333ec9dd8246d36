#include "tools/nimbrel-pgp/Armour.h"

#include <QList>

namespace nimbrel {

namespace {

bool isBeginLine(const QByteArray& line) {
    return line.startsWith("-----BEGIN PGP ") && line.endsWith("-----") &&
           line != "-----BEGIN PGP SIGNED MESSAGE-----";
}

}  // namespace

QByteArray armourVersionLine() {
    return QByteArrayLiteral("Version: Nimbrel-PGP 2.5b (GnuPG)");
}

QByteArray withVersionHeader(const QByteArray& armoured) {
    const QList<QByteArray> lines = armoured.split('\n');
    QByteArray result;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        result += line;
        if (i + 1 < lines.size()) {
            result += '\n';
        }
        if (!isBeginLine(line.trimmed())) {
            continue;
        }
        // Skip the block's own header lines up to the empty line that ends them.
        qsizetype next = i + 1;
        while (next < lines.size() && !lines.at(next).trimmed().isEmpty() &&
               lines.at(next).contains(": ")) {
            ++next;
        }
        if (next < lines.size() && lines.at(next).trimmed().isEmpty()) {
            ++next;
        }
        result += armourVersionLine() + "\n\n";
        i = next - 1;
    }
    return result;
}

}  // namespace nimbrel
