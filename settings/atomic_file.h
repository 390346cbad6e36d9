// Whole-file replacement that never leaves a half-written file behind.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace korvo {

// Creates `dir` and any missing parents with `mode`. Existing folders are left as they are.
bool MakeDirectories(const std::string& dir, mode_t mode);

// Writes `content` to a temporary file in the folder of `path` (created with mode 0700 when
// missing), flushes it to disk and renames it over `path`. On any failure the old file stays
// untouched and the temporary file is removed.
bool WriteFileAtomically(const std::string& path, std::string_view content, mode_t mode);

// The folder part of `path`: "." when it has none, "/" for a file in the root.
std::string DirectoryOf(const std::string& path);

}  // namespace korvo
