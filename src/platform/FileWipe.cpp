#include "platform/FileWipe.h"

#include "platform/DescriptorWrite.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

namespace nimbrel {

namespace {

constexpr off_t WipeBlockSize = 4096;

bool writeBlockAt(int fd, off_t pos, const char* block) {
    return ::lseek(fd, pos, SEEK_SET) == pos &&
           writeAll(fd, block, static_cast<size_t>(WipeBlockSize));
}

// Both passes over every block; with toDisk, each write is pushed past every cache before the
// next one covers it (fdatasync: the data matters, not the file's times).
bool overwrite(int fd, off_t blocks, bool toDisk) {
    char xs[WipeBlockSize];
    char blanks[WipeBlockSize];
    std::memset(xs, 'X', sizeof xs);
    std::memset(blanks, ' ', sizeof blanks);
    for (off_t i = 0; i < blocks; ++i) {
        const off_t pos = i * WipeBlockSize;
        for (const char* block : {xs, blanks}) {
            if (!writeBlockAt(fd, pos, block) || (toDisk && ::fdatasync(fd) != 0)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool fileDataMayBeOnDisk(int fd) noexcept {
    // Without FIEMAP_FLAG_SYNC, which would write the file out first. The request is the
    // header with room for the extents after it, as the ioctl wants it.
    constexpr unsigned Extents = 32;
    alignas(fiemap) unsigned char buffer[sizeof(fiemap) + Extents * sizeof(fiemap_extent)] = {};
    auto* map = reinterpret_cast<fiemap*>(buffer);
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_extent_count = Extents;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) != 0 || map->fm_mapped_extents > Extents) {
        return true;
    }
    const fiemap_extent* extents = map->fm_extents;
    for (unsigned i = 0; i < map->fm_mapped_extents; ++i) {
        if ((extents[i].fe_flags & FIEMAP_EXTENT_DELALLOC) == 0) {
            return true;
        }
    }
    // All extents fitted in the answer only when the last one says it is the last.
    return map->fm_mapped_extents == Extents &&
           (extents[Extents - 1].fe_flags & FIEMAP_EXTENT_LAST) == 0;
}

WipeOutcome wipeFile(const char* path) noexcept {
    // A missing file is a failure for the caller to report; opening it for writing would
    // quietly create it.
    struct stat info {};
    if (path == nullptr || path[0] == '\0' || ::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return WipeOutcome::NotFound;
    }
    const int fd = ::open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return WipeOutcome::CannotOpen;
    }
    bool written = ::fstat(fd, &info) == 0;
    const off_t blocks = info.st_size / WipeBlockSize + 1;
    if (written && fileDataMayBeOnDisk(fd)) {
        written = overwrite(fd, blocks, true);
    } else if (written) {
        written = overwrite(fd, blocks, false);
        // Writeback that began before the overwrite has given the data its place on the disk
        // by now, so asking again cannot miss it; after the overwrite only blanks can go out.
        if (written && fileDataMayBeOnDisk(fd)) {
            written = overwrite(fd, blocks, true);
        }
    }
    ::close(fd);
    if (!written) {
        return WipeOutcome::WriteFailed;
    }
    return ::unlink(path) == 0 ? WipeOutcome::Wiped : WipeOutcome::CannotRemove;
}

const char* wipeOutcomeDescription(WipeOutcome outcome) noexcept {
    switch (outcome) {
        case WipeOutcome::Wiped:
            return "";
        case WipeOutcome::NotFound:
            return "File not found";
        case WipeOutcome::WriteFailed:
            return "Device I/O";
        case WipeOutcome::CannotOpen:
        case WipeOutcome::CannotRemove:
            break;
    }
    return "Permission denied";
}

}  // namespace nimbrel
