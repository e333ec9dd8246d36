/*
 * Cuts one address row into addresses, settling on a single separator for the whole row before it
 * splits anything.
 */
#include "core/mail/SmtpRecipients.h"

#include "core/text/Blanks.h"
#include "core/text/TextHelpers.h"

namespace nimbrel {

RecipientRow SplitRecipients(const QString& rowText) {
    RecipientRow row;
    const QString list = withoutTrailingBlanks(rowText);
    if (list.isEmpty()) {
        return row;
    }
    const int blanks = CountChar(list, QLatin1Char(' '));
    const int commas = CountChar(list, QLatin1Char(','));
    if (blanks == 0 && commas == 0) {
        row.addresses.append(list);
        return row;
    }
    // "A, B" holds one comma and one blank and is refused, while "A,B " passes because trailing
    // blanks are gone before the count.
    if (blanks > 0 && commas > 0) {
        row.mixedSeparators = true;
        return row;
    }
    const QString separator = blanks > 0 ? QStringLiteral(" ") : QStringLiteral(",");
    QString rest = list;
    for (QString token = FirstToken(rest, separator); !token.isEmpty();
         token = FirstToken(rest, separator)) {
        row.addresses.append(token);
        // Dropping leading blanks lets "A  B" with two blanks still give A and B.
        rest = withoutLeadingBlanks(rest.mid(token.size() + separator.size()));
    }
    return row;
}

}  // namespace nimbrel
