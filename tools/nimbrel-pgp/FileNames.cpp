/*
 * Path handling by text alone, without touching the disk: the public functions rest on two
 * searches, one for where the last component starts and one for its extension dot.
 */
#include "tools/nimbrel-pgp/FileNames.h"

namespace nimbrel {

namespace {

size_t nameStart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// Index of the extension's dot, or npos.
size_t extensionDot(const std::string& path) {
    const size_t dot = path.rfind('.');
    // In "dir.d/file" the dot is at 3 and the name starts at 6, so it belongs to the folder; in
    // ".profile" both are 0, so it begins the name.
    return dot != std::string::npos && dot > nameStart(path) ? dot : std::string::npos;
}

}  // namespace

bool hasExtension(const std::string& path) {
    return extensionDot(path) != std::string::npos;
}

std::string withoutExtension(const std::string& path) {
    // Without a dot the count is npos, and substr then returns the whole path.
    return path.substr(0, extensionDot(path));
}

std::string replaceExtension(const std::string& path, const std::string& extension) {
    return withoutExtension(path) + extension;
}

std::string withDefaultExtension(const std::string& path, const std::string& extension) {
    return hasExtension(path) ? path : path + extension;
}

std::string fileNameOf(const std::string& path) {
    return path.substr(nameStart(path));
}

}  // namespace nimbrel
