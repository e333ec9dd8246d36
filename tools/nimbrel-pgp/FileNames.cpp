#include "tools/nimbrel-pgp/FileNames.h"

namespace nimbrel {

namespace {

// Index of the extension's dot, or -1.
qsizetype extensionDot(const QString& path) {
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot > nameStart ? dot : -1;
}

}  // namespace

bool hasExtension(const QString& path) {
    return extensionDot(path) >= 0;
}

QString withoutExtension(const QString& path) {
    const qsizetype dot = extensionDot(path);
    return dot < 0 ? path : path.left(dot);
}

QString replaceExtension(const QString& path, const QString& extension) {
    return withoutExtension(path) + extension;
}

QString withDefaultExtension(const QString& path, const QString& extension) {
    return hasExtension(path) ? path : path + extension;
}

}  // namespace nimbrel
