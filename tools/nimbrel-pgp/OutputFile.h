#pragma once

#include <string>
#include <string_view>

namespace nimbrel {

class Terminal;

// Reading the input file and writing output files.

// Writes all of data to the descriptor, going on after interruptions; false on failure.
bool writeAll(int fd, std::string_view data);

// The input file open for reading, closed at the end of its scope. Throws PgpFailure naming the
// file when it is not a file that can be read.
class InputFile {
  public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const int fd;
};

// The whole file; throws PgpFailure naming the file when it cannot be read.
std::string readInputFile(const std::string& path);

// Writes data to path with mode 0600, through a temporary file in the same folder that is
// renamed over the target, so a failed run never leaves half a file. An existing file is
// replaced; on a terminal the user is asked first unless force is set. Refuses to write over
// the input file. Throws PgpFailure.
//
// The data is pushed to the disk before the rename when it replaces a file (a crash must not
// cost the old file before the new one is written) or when mustReachDisk is set (the caller is
// about to destroy what the output was made from); a new file is left to the system's
// writeback, as gpg leaves its own.
void saveOutputFile(const std::string& path, std::string_view data, const std::string& inputPath,
                    const Terminal& terminal, bool force, bool mustReachDisk = false);

}  // namespace nimbrel
