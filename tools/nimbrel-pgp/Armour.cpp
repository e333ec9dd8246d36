#include "tools/nimbrel-pgp/Armour.h"

#include "tools/nimbrel-pgp/TextLines.h"

namespace nimbrel {

namespace {

bool isBeginLine(std::string_view line) {
    return line.starts_with("-----BEGIN PGP ") && line.ends_with("-----") &&
           line != "-----BEGIN PGP SIGNED MESSAGE-----";
}

}  // namespace

std::string armourVersionLine() {
    return "Version: Nimbrel-PGP 2.5b (GnuPG)";
}

namespace {

// Every block's header lines replaced by these (each ending with a line break).
std::string withArmourHeaders(const std::string& armoured, const std::string& headers) {
    const std::vector<std::string_view> lines = splitLines(armoured);
    std::string result;
    result.reserve(armoured.size() + 64);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        result += line;
        if (i + 1 < lines.size()) {
            result += '\n';
        }
        if (!isBeginLine(trimmed(line))) {
            continue;
        }
        // Skip the block's own header lines up to the empty line that ends them.
        size_t next = i + 1;
        while (next < lines.size() && !trimmed(lines[next]).empty() &&
               lines[next].find(": ") != std::string_view::npos) {
            ++next;
        }
        if (next < lines.size() && trimmed(lines[next]).empty()) {
            ++next;
        }
        result += headers + "\n";
        i = next - 1;
    }
    return result;
}

}  // namespace

std::string withVersionHeader(const std::string& armoured) {
    return withArmourHeaders(armoured, armourVersionLine() + "\n");
}

std::string withoutArmourHeaders(const std::string& armoured) {
    return withArmourHeaders(armoured, std::string());
}

}  // namespace nimbrel
