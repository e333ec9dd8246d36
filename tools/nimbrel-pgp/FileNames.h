#pragma once

#include <string>

namespace nimbrel {

// PGP 2.x's output file names. The extension is the part of the last path component from its
// last dot on, unless that dot begins the component ("nimbrel.out" has ".out"; ".profile" and
// "dir.d/file" have none).

bool hasExtension(const std::string& path);

// "nimbrel.out" + ".asc" -> "nimbrel.asc"; a name without extension gets it added.
std::string replaceExtension(const std::string& path, const std::string& extension);

// "nimbrel.asc" -> "nimbrel"; a name without extension stays as it is.
std::string withoutExtension(const std::string& path);

// The name as given when it has an extension, else with the extension added ("key" -> "key.asc").
std::string withDefaultExtension(const std::string& path, const std::string& extension);

// The last component of the path ("dir/file.txt" -> "file.txt").
std::string fileNameOf(const std::string& path);

}  // namespace nimbrel
