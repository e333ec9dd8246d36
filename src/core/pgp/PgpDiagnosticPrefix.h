#pragma once

namespace nimbrel {

// nimbrel-pgp prints every message that tells why a run failed, and every warning, on its
// standard error as lines that begin with this prefix; its other output is for the console.
// Kept apart from PgpDiagnostics.h so that the front end can use it without Qt.
inline constexpr char PgpDiagnosticPrefix[] = "nimbrel-pgp: ";

}  // namespace nimbrel
