/*
 * Decides whether gpg can look up the recipients itself and builds its arguments for that. The
 * answer covers all user IDs together: a single unsuitable one gives nullopt.
 */
#include "tools/nimbrel-pgp/NamedRecipients.h"

#include <algorithm>
#include <cctype>

namespace nimbrel {

namespace {

bool gpgReadsAsSubstring(const std::string& userId) {
    // A backslash may belong to the listing's escaped form, which gpg does not know.
    const bool printableAscii = std::all_of(
        userId.cbegin(), userId.cend(), [](char c) { return c >= 0x20 && c < 0x7f && c != '\\'; });
    return printableAscii && !userId.empty() && userId.front() != ' ' && userId.back() != ' ' &&
           !isKeyIdForm(userId);
}

}  // namespace

bool isKeyIdForm(std::string_view id) {
    constexpr size_t Shortest = 2 + 8;
    constexpr size_t Longest = 2 + 40;
    // The length is tested first, so the two prefix characters are there to be read.
    return id.size() >= Shortest && id.size() <= Longest && id[0] == '0' &&
           (id[1] == 'x' || id[1] == 'X') && std::all_of(id.cbegin() + 2, id.cend(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

std::optional<std::vector<std::string>> namedRecipientArguments(
    const std::vector<std::string>& userIds) {
    if (userIds.empty() || !std::all_of(userIds.cbegin(), userIds.cend(), gpgReadsAsSubstring)) {
        return std::nullopt;
    }
    std::vector<std::string> arguments;
    for (const std::string& userId : userIds) {
        arguments.push_back("--recipient");
        // "alice" becomes the two arguments "--recipient" and "*alice".
        arguments.push_back('*' + userId);
    }
    return arguments;
}

}  // namespace nimbrel
