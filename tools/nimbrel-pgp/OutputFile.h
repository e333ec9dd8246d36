#pragma once

#include <QByteArray>
#include <QString>

namespace nimbrel {

class Terminal;

// Reading the input file and writing output files.

// Writes all of data to the descriptor, going on after interruptions; false on failure.
bool writeAll(int fd, const QByteArray& data);

// The whole file; throws PgpFailure naming the file when it cannot be read.
QByteArray readInputFile(const QString& path);

// Writes data to path with mode 0600, through a temporary file in the same folder that is
// renamed over the target, so a failed run never leaves half a file. An existing file is
// replaced; on a terminal the user is asked first unless force is set. Refuses to write over
// the input file. Throws PgpFailure.
void saveOutputFile(const QString& path, const QByteArray& data, const QString& inputPath,
                    const Terminal& terminal, bool force);

}  // namespace nimbrel
