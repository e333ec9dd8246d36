#pragma once

#include <string>

namespace nimbrel {

// ASCII armour as PGP 2.x wrote it: every armoured block begins with its BEGIN line, one
// "Version:" line and an empty line. GnuPG writes no version line, and a user's gpg.conf may add
// comment lines; both would upset programs that drop or restore exactly those three lines.

// The version line written into armour.
std::string armourVersionLine();

// Replaces the header lines of every "-----BEGIN PGP ...-----" block by the single version
// line. The headers of a clear-signed text ("Hash: ...") belong to the signature and are kept;
// its signature block gets the version line.
std::string withVersionHeader(const std::string& armoured);

// The same blocks with no header lines at all (the BEGIN line, then the empty line): a layer for
// a remailer says nothing of the program that wrote it.
std::string withoutArmourHeaders(const std::string& armoured);

}  // namespace nimbrel
