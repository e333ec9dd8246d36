/*
 * Pushes a whole buffer through write(), which may take less than it is given.
 */
#include "platform/DescriptorWrite.h"

#include <unistd.h>

#include <cerrno>

namespace nimbrel {

bool writeAll(int fd, const char* data, size_t size) noexcept {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure too: retrying without progress could spin.
        if (n <= 0) {
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace nimbrel
