#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// True when id has the "0x" key ID form: "0x" and 8 to 40 hex digits, which name a key by the
// end of its fingerprint or a subkey's.
bool isKeyIdForm(std::string_view id);

// Encryption to public keys with gpg itself finding the keys that the user IDs name, instead of
// listing the whole ring first and choosing the keys here. Each user ID goes to gpg as a forced
// case-insensitive substring search ("*ID"), which, like the ring route, takes the first key in
// ring order that can encrypt and passes over revoked, expired and disabled keys.
//
// Only user IDs that gpg reads exactly as the ring route does take this way: printable ASCII
// without backslashes and without blanks at either end, and not in the "0x" key ID form (which
// also names fingerprints here). For any other user ID the answer is nullopt, and so the ring
// route, which also says which user ID failed and why when gpg finds no usable key.
std::optional<std::vector<std::string>> namedRecipientArguments(
    const std::vector<std::string>& userIds);

}  // namespace nimbrel
