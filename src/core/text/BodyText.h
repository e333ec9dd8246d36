#pragma once

#include <QString>

namespace nimbrel {

// The body's lines end in CRLF, while a text document keeps one line-break character per line.
// These convert texts and caret positions between the two forms.

// Every CRLF, lone CR and lone LF becomes one '\n'.
QString crlfToDocument(const QString& text);
// Every '\n' (and Qt's paragraph separator) becomes CRLF.
QString documentToCrlf(const QString& text);
// The CRLF-form position of a document position.
int crlfPosition(const QString& document, int documentPosition);
// The document position of a CRLF-form position; a position between CR and LF counts as the
// start of the line break.
int documentPosition(const QString& crlfText, int position);

}  // namespace nimbrel
