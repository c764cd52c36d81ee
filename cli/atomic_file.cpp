#include "atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>

namespace fennel::cli {
namespace {

std::string describe(int error_number) {
  return std::strerror(error_number);
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> read_whole_file(const std::string& path, std::string& error,
                                           std::size_t max_bytes, bool* too_large) {
  bool ignored = false;
  if (too_large == nullptr) too_large = &ignored;
  *too_large = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = describe(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    error = describe(EISDIR);
    return std::nullopt;
  }
  std::string bytes;
  if (S_ISREG(info.st_mode) && static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    ::close(fd);
    *too_large = true;
    return std::nullopt;
  }
  if (S_ISREG(info.st_mode)) bytes.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = describe(errno);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    // A device or a pipe says nothing of its size beforehand.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
      ::close(fd);
      *too_large = true;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

std::optional<std::string> write_file_atomically(const std::string& path, std::string_view bytes) {
  namespace fs = std::filesystem;
  fs::path target(path);
  if (target.filename().empty()) return describe(EISDIR);
  std::error_code ec;
  if (fs::is_directory(target, ec)) return describe(EISDIR);
  // Replacing a link would cut it from the file it names; the new content belongs to
  // that file. A link that names nothing yet is written as the file it would name.
  for (int hops = 0; fs::is_symlink(fs::symlink_status(target, ec)); ++hops) {
    if (hops == 40) return describe(ELOOP);
    const fs::path next = fs::read_symlink(target, ec);
    if (ec) return ec.message();
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  const std::string resolved = target.string();

  struct stat existing {};
  const bool exists = ::stat(resolved.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    if (S_ISDIR(existing.st_mode)) return describe(EISDIR);
    // A device or a pipe cannot be renamed over, and must not be replaced by a file.
    const int fd = ::open(resolved.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return describe(errno);
    int failure = write_all(fd, bytes) ? 0 : errno;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) return describe(failure);
    return std::nullopt;
  }

  // The temporary name is short and fixed in length so that any name the folder can
  // hold can be written.
  fs::path temp_pattern = target;
  temp_pattern.replace_filename(".fennel-XXXXXX");
  std::string temp = temp_pattern.string();
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return describe(errno);

  // mkstemp creates the file private; give it the mode a plain create would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = 0666 & ~mask;
  if (exists) mode = existing.st_mode & 07777;
  ::fchmod(fd, mode);

  int failure = 0;
  if (!write_all(fd, bytes) || ::fsync(fd) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && ::rename(temp.c_str(), resolved.c_str()) != 0) failure = errno;
  if (failure != 0) {
    ::unlink(temp.c_str());
    return describe(failure);
  }
  return std::nullopt;
}

}  // namespace fennel::cli
