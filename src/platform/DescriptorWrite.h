#pragma once

#include <cstddef>

namespace nimbrel {

// Writes all size bytes to the descriptor from its current position, going on after short
// writes and interruptions; false on failure (errno tells why). Written without Qt, for the PGP
// front end too.
bool writeAll(int fd, const char* data, size_t size) noexcept;

}  // namespace nimbrel
