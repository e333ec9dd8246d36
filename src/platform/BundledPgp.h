#pragma once

#include <QString>
#include <QStringList>

namespace nimbrel {

// The PGP program that comes with Nimbrel: the launchers nmpgp.pif and nmpgpx.pif, which start
// the front end nimbrel-pgp.

// The folder proposed as the PGP directory when neither the "PGPPath" setting nor PGPPATH
// names one: the first of bundledPgpCandidates() that holds nmpgp.pif, or "" when none does.
QString bundledPgpDirectory(const QString& programDirectory);

// Where the launchers can be, in order: the program directory (seeded with the shipped data
// files), share/nimbrel of the installation the running executable belongs to, and the source
// tree's data/ folder of the build it was made in.
QStringList bundledPgpCandidates(const QString& programDirectory,
                                 const QString& executableDirectory);

// The first candidate folder that holds nmpgp.pif; "" when none does.
QString firstFolderWithLaunchers(const QStringList& candidates);

// The nimbrel-pgp that belongs to the running executable: beside it (an installation's bin
// folder) or in the build's tools/nimbrel-pgp folder; "" when there is none. The launchers take
// it from the environment variable NIMBREL_PGP, which a caller can set for the child.
QString bundledPgpProgram(const QString& executableDirectory);

}  // namespace nimbrel
