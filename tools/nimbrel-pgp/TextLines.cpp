/*
 * Cuts text into views without copying, so the caller's characters must outlive the results.
 */
#include "tools/nimbrel-pgp/TextLines.h"

#include <cctype>

namespace nimbrel {

std::string_view trimmed(std::string_view text) {
    // isspace is undefined for negative values, which UTF-8 bytes have where char is signed.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    for (;;) {
        const size_t end = text.find('\n');
        // Without a line feed, substr takes the whole rest, so empty text gives one empty piece.
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) {
            return lines;
        }
        text.remove_prefix(end + 1);
    }
}

}  // namespace nimbrel
