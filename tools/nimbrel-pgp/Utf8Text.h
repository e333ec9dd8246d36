#pragma once

#include <concepts>
#include <string>

namespace nimbrel {

// Text that gives its UTF-8 bytes through toStdString(): Qt's QString and QByteArray. The parts
// of the front end that the quick path shares are written without Qt and take std::string; the
// parts built with Qt hand them their own strings through this.
template <typename T>
concept Utf8Text = requires(const T& text) {
    { text.toStdString() } -> std::convertible_to<std::string>;
};

}  // namespace nimbrel
