// Replacing a small file in one step: a failed write never leaves it truncated or half-written.
#pragma once

#include <filesystem>
#include <string_view>

namespace quillom {

// Writes `bytes` to a new file beside `path`, flushes it to the disk and renames it over `path`.
// An existing file keeps its permissions; a read-only one is left alone, as is anything that
// cannot be replaced (a directory, a missing folder). On any failure the new file is removed,
// `path` is exactly as it was, and the result is false.
bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes);

} // namespace quillom
