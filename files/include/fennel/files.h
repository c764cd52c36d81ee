// Whole-file reads and safe replaces at the edges of the system (the command and the desktop
// host). A replace writes a new file beside the target and renames it into place, so a reader
// of the target sees the old bytes or the new ones, never a mixture, even after a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fennel/result.h"

namespace fennel {

// The file's bytes, or the reason it could not be read. Follows links; refuses a folder.
// Anything else that opens is read, so a pipe given on a command line works. More than
// `max_bytes` is refused without reading the rest, and `*too_large` set.
Result<std::string> read_whole_file(const std::filesystem::path& path,
                                    std::size_t max_bytes = SIZE_MAX, bool* too_large = nullptr);

// As read_whole_file, but only a regular file is read: a pipe or a device is refused without
// waiting on it.
Result<std::string> read_regular_file(const std::filesystem::path& path);

// Replaces the file at `path` with `bytes` through a new temporary file in the same folder,
// flushed and then renamed over the target. A link is followed, so the file it names is
// replaced and the link stays; an existing file keeps its permission bits. Only a regular file
// (or none) can be replaced. On failure the target is unchanged and the temporary file is gone;
// nothing but the temporary file this call created is ever removed.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// An output named on a command line: a device, a pipe or a terminal (`/dev/null`,
// `/dev/stdout`, a FIFO), also through a link, is written straight into, since it cannot be
// renamed over and must not be replaced by a file; anything else as write_file_atomically.
Result<void> write_output_file(const std::filesystem::path& path, std::string_view bytes);

// One folder, opened once and then used by file name alone. Nothing in it is reached through a
// link, the folder itself must not be a link, and only regular files are read or replaced, so
// a link or a pipe planted inside can neither redirect a write nor stall a read.
class Folder {
 public:
  // Opens `name` inside `parent`, creating both when missing; a failure says which folder
  // and why.
  static Result<Folder> open(const std::filesystem::path& parent, std::string_view name);
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  ~Folder();

  const std::filesystem::path& path() const { return path_; }

  // The bytes, or the reason they could not be read (`missing` set when there is no entry of
  // that name).
  Result<std::string> read(std::string_view name, bool* missing = nullptr) const;
  // A safe replace of one file, as write_file_atomically.
  Result<void> replace(std::string_view name, std::string_view bytes) const;

  struct Entry {
    std::string name;
    std::int64_t modified_ms;  // since 1970; 0 for earlier times
  };
  // The regular files, in the order the folder lists them.
  Result<std::vector<Entry>> regular_files() const;

  // Moves the regular file `name` into `into`, under `name` or, when that is taken, under the
  // first free "<stem>-2<extension>", "<stem>-3<extension>"…; never replaces anything there.
  // `missing` is set when there was no such file.
  Result<void> move_into(std::string_view name, const Folder& into, bool* missing = nullptr) const;

 private:
  Folder(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace fennel
