#pragma once

namespace nimbrel {

// Overwriting a file before it is deleted, written without Qt so that the PGP front end's quick
// path can use it too.

enum class WipeOutcome { Wiped, NotFound, CannotOpen, WriteFailed, CannotRemove };

// Overwrites the file in 4096-byte blocks, first with "X" then with blanks, over its whole
// length rounded up to the next block (an exact multiple gets one block more), then deletes it.
//
// When some of the file's data may already be on the disk, each pass is pushed to the disk
// before the next one is written. A file whose data has never left the page cache (a temporary
// file a moment old, still waiting for delayed allocation) is overwritten there only: what it
// held never reaches the disk, and the disk flushes, which cost more than the PGP run that
// wrote the file, would protect nothing.
WipeOutcome wipeFile(const char* path) noexcept;

// False only when the file system tells that none of the file's data has a place on the disk
// yet (every extent is still delayed allocation, or there is none); true when it may have one,
// or when that cannot be told.
bool fileDataMayBeOnDisk(int fd) noexcept;

// The outcome in the words of the error boxes ("File not found", "Device I/O", ...); empty for
// Wiped.
const char* wipeOutcomeDescription(WipeOutcome outcome) noexcept;

}  // namespace nimbrel
