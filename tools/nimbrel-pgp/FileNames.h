#pragma once

#include <QString>

namespace nimbrel {

// PGP 2.x's output file names. The extension is the part of the last path component from its
// last dot on, unless that dot begins the component ("nimbrel.out" has ".out"; ".profile" and
// "dir.d/file" have none).

bool hasExtension(const QString& path);

// "nimbrel.out" + ".asc" -> "nimbrel.asc"; a name without extension gets it added.
QString replaceExtension(const QString& path, const QString& extension);

// "nimbrel.asc" -> "nimbrel"; a name without extension stays as it is.
QString withoutExtension(const QString& path);

// The name as given when it has an extension, else with the extension added ("key" -> "key.asc").
QString withDefaultExtension(const QString& path, const QString& extension);

}  // namespace nimbrel
