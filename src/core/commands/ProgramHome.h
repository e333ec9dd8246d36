#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// The program directory's first contents: the data files that ship with the program (remailer
// list, capabilities, EMAIL.TXT, the PGP launchers, help) are copied in on first start, so the
// program finds them where it reads and writes its data files.

// The first of the candidate folders that exists; "" when none does.
QString FindShippedData(const QStringList& candidates);

// Where a built or installed program finds its shipped data: share/nimbrel under the
// executable's install prefix, then the given fallback (the source tree's data/ in a build).
QStringList ShippedDataCandidates(const QString& executableDirectory, const QString& fallback);

// Creates programDirectory when missing and copies every file below shippedData that it does
// not have yet, keeping each file's permissions (the launchers stay executable) and making it
// writable for its owner. A file the user already has is never touched. Returns the names copied
// (relative to programDirectory); throws RuntimeFailure when the directory cannot be created or a
// file cannot be copied.
QStringList SeedProgramDirectory(const QString& programDirectory, const QString& shippedData);

}  // namespace nimbrel
