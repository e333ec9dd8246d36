#pragma once

#include <string_view>
#include <vector>

namespace nimbrel {

// The text without the white space at either end.
std::string_view trimmed(std::string_view text);

// The pieces of text between its line feeds; a text that ends with one ends with an empty piece.
std::vector<std::string_view> splitLines(std::string_view text);

}  // namespace nimbrel
