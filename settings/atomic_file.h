// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

namespace korvo {

// Creates `dir` and any missing parents with `mode`. Existing folders are left as they are.
// On failure errno tells why.
bool MakeDirectories(const std::string& dir, mode_t mode);

// Writes `content` to a temporary file in the folder of `path` (created with mode 0700 when
// missing), flushes it to disk and renames it over `path`. On any failure the old file stays
// untouched, the temporary file is removed and `*error` (when given) holds the errno of the
// step that failed.
bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode,
                         int* error = nullptr);

// The folder part of `path`: "." when it has none, "/" for a file in the root.
std::string DirectoryOf(const std::string& path);

// Removes the temporary files a process killed half-way through a write left in `dir`:
// regular files of this user named `prefix` and six more characters (as mkstemp makes them)
// that are older than any write could take; a younger one may belong to a write still
// running in another process. `keep` may spare a file that only looks like one (given the
// folder's descriptor, the file's name and its status).
using KeepFile = std::function<bool(int dirFd, const char* name, const struct stat& st)>;
void RemoveStaleTemporaries(const std::string& dir, std::string_view prefix,
                            const KeepFile& keep = nullptr);

// The steps of a write that can fail, for tests that make them fail where the real condition
// (a full disk, a read-only file system, a refused permission) cannot be made.
enum class WriteStep { CreateFolder, CreateFile, Write, Sync, Rename };
// `fault` returns the errno a step fails with, or 0 to let it run; nullptr for none.
using WriteFault = int (*)(WriteStep step);
void SetWriteFaultForTesting(WriteFault fault);
// The errno `step` is to fail with now, or 0: for every writer of the settings layer.
int InjectedWriteFault(WriteStep step);

}  // namespace korvo
