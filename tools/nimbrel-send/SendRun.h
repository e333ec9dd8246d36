#pragma once

#include "tools/nimbrel-send/SendOptions.h"

#include <QIODevice>
#include <QStringList>
#include <QTextStream>

namespace nimbrel {

// One run of nimbrel-send: reads the settings and data files as the window's start-up does,
// sets the Remailers-menu options, the header rows and the selector from the options, wraps the
// message with the window's chain builder and PGP driver, then sends it with the SMTP client or
// writes it to output. arguments are the whole command line (for --home). The exit code: 0 when
// the message was wrapped to the end and sent or written, 1 otherwise, after the reason went
// to errors.
int RunSend(const SendOptions& options, const QStringList& arguments, QIODevice& input,
            QIODevice& output, QTextStream& errors);

}  // namespace nimbrel
