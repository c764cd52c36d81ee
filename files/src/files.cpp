/*
 * Reads and writes whole files with POSIX calls, and each descriptor is held by a closing wrapper
 * so that return paths release it. Replacements go through replace_in: a hidden file with a random
 * name is created exclusively in the target's folder, given the old file's permission bits,
 * filled, flushed and renamed over the target, so a reader sees either the old bytes or the new
 * ones. Path-based writes first walk symbolic links to the real name. Folder keeps one folder's
 * descriptor open and works on names inside it without following links. Failures come back as text
 * built from the action, the path and the error number's message.
 */
#include "fennel/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace fennel {
namespace {

namespace fs = std::filesystem;

// Turns an errno value into the C library's message; for example, ENOENT gives "No such file or
// directory", which is the text the tests compare against.
std::string describe(int error_number) {
  return std::strerror(error_number);
}

// Joins the parts into one line such as "cannot write /tmp/a: Permission denied", with the path
// printed unquoted.
std::string failure(std::string_view what, const fs::path& path, int error_number) {
  return std::string(what) + " " + path.string() + ": " + describe(error_number);
}

// Closes on every path out of a function.
class FileDescriptor {
 public:
  // Takes ownership of fd; a negative value means there is nothing to close.
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so a failure of the close itself can be reported.
  int close() {
    const int result = ::close(fd_);
    // Marks the descriptor as gone so the destructor does not close it a second time, even when
    // this close failed.
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// A short write only advances the view and an interrupted one retries. Any other failure returns
// false at once with errno as write left it, and callers read that errno straight after.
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

// Reads an opened descriptor to its end; the error number on failure. A pipe or a device says
// nothing of its size beforehand, so the limit is checked as the bytes arrive.
std::optional<std::string> read_all(int fd, int& error_number, std::size_t max_bytes = SIZE_MAX,
                                    bool* over = nullptr, std::size_t expected = 0) {
  std::string bytes;
  // Reserving the reported size, capped by the limit, avoids regrowing the string; for a pipe,
  // expected is 0 and the string grows as bytes arrive.
  bytes.reserve(std::min(expected, max_bytes));
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      error_number = errno;
      return std::nullopt;
    }
    // End of input: an empty file yields an empty string, not a failure.
    if (n == 0) return bytes;
    // Stops as soon as the next chunk would pass the limit. For example, with a limit of 10, 8
    // bytes held and 4 read, 12 > 10, so nothing is appended and only over is set; error_number is
    // left untouched.
    if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
      if (over != nullptr) *over = true;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

// A short hidden name that no writer's file has: the target's own name may already be close
// to the longest a folder allows, and a name derived from it could be someone else's file.
std::string temporary_name() {
  // Thirty-six symbols, each picked by a byte's remainder; sizeof counts the terminating zero,
  // hence the minus one below.
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[12];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked for, so it is called until all twelve are filled.
  while (got < sizeof random) {
    const ssize_t n = ::getrandom(random + got, sizeof random - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Without the kernel's random source the clock still separates two writers, and the
      // exclusive create below refuses a name that exists.
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      for (std::size_t i = got; i < sizeof random; ++i) {
        // Fills only the bytes not yet drawn, mixing one of four bytes of the nanoseconds with the
        // process id and the position.
        random[i] = static_cast<unsigned char>((now.tv_nsec >> (i % 4 * 8)) + ::getpid() + i);
      }
      break;
    }
    got += static_cast<std::size_t>(n);
  }
  // The result is 8 prefix characters, 12 letters and ".tmp", 24 characters in all whatever the
  // target's name.
  std::string name = ".fennel-";
  for (const unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
  name += ".tmp";
  return name;
}

// The safe replace inside an opened folder. `mode` is the permission to give the new file, or
// nothing to take the creator's default (the umask applies).
std::optional<std::string> replace_in(int folder, const fs::path& folder_path,
                                      const std::string& name, std::string_view bytes,
                                      std::optional<mode_t> mode) {
  std::string temporary;
  int fd = -1;
  // Up to 100 fresh names are tried. O_EXCL makes the create fail with EEXIST rather than open
  // anything already there, so only a file this call made is written.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = temporary_name();
    fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
    // Any error other than a name clash ends the attempt at once.
    if (fd < 0 && errno != EEXIST) return failure("cannot write in", folder_path, errno);
  }
  // All 100 names existed, so the clash itself is reported.
  if (fd < 0) return failure("cannot write in", folder_path, EEXIST);
  FileDescriptor file(fd);
  const fs::path target = folder_path / name;
  int error_number = 0;
  // fchmod is not masked by the umask, so an old file's 0640 comes back exactly; it runs before
  // any bytes go in.
  if (mode && ::fchmod(file.get(), *mode) != 0) error_number = errno;
  // The rename publishes the bytes, so they must be on the disk before it.
  if (error_number == 0 && (!write_all(file.get(), bytes) || ::fsync(file.get()) != 0)) {
    // errno here comes from whichever of write or fsync failed, since the first failure stops the
    // chain.
    error_number = errno;
  }
  // The close always runs, but its error counts only when nothing failed earlier, so the first
  // cause is the one reported.
  if (file.close() != 0 && error_number == 0) error_number = errno;
  // The rename runs only after every earlier step succeeded, and it replaces the target's entry in
  // one step.
  if (error_number == 0 && ::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) {
    error_number = errno;
  }
  // On any failure the temporary name is removed, and the target, never renamed over, keeps its
  // old bytes.
  if (error_number != 0) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return failure("cannot write", target, error_number);
  }
  // The rename itself lives in the folder's entries; a lost flush only risks the old bytes.
  ::fsync(folder);
  return std::nullopt;
}

// The mode an existing entry passes on, or why it cannot be replaced.
std::optional<std::string> existing_mode(const struct stat& info, const fs::path& path,
                                         std::optional<mode_t>& mode) {
  // A folder is refused with EISDIR's message. Anything else that is not regular, such as a pipe,
  // a device, or a link when the caller looked without following, gets plain text.
  if (S_ISDIR(info.st_mode)) return failure("cannot write", path, EISDIR);
  if (!S_ISREG(info.st_mode)) return "cannot write " + path.string() + ": not a regular file";
  // Keeps the permission, setuid, setgid and sticky bits; for example, 0100640 becomes 0640, which
  // replace_in then sets on the new file.
  mode = info.st_mode & 07777;
  return std::nullopt;
}

// Follows links from `path` to the name a write should replace; the final name may not exist.
std::optional<fs::path> resolve_links(fs::path path, std::string& error) {
  // Each hop resolves one link, and a relative target is taken from the link's own folder. For
  // example, links/relative.fountain pointing at ../real/script.fountain becomes
  // links/../real/script.fountain.
  for (int hops = 0;; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      // A missing name is the one to create, which is how a dangling link gets its file made at
      // its destination.
      if (errno == ENOENT) return path;
      error = failure("cannot write", path, errno);
      return std::nullopt;
    }
    if (!S_ISLNK(info.st_mode)) return path;
    // After 40 hops the walk stops with ELOOP, so a cycle of links cannot loop forever.
    if (hops == 40) {
      error = failure("cannot write", path, ELOOP);
      return std::nullopt;
    }
    std::error_code code;
    const fs::path next = fs::read_symlink(path, code);
    if (code) {
      error = "cannot write " + path.string() + ": " + code.message();
      return std::nullopt;
    }
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
}

std::int64_t modified_ms(const struct stat& info) {
  // Times before 1970 report 0. Otherwise seconds and nanoseconds become milliseconds; for
  // example, 12 s and 345678901 ns give 12345.
  if (info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

}  // namespace

// A regular file whose fstat size is over max_bytes fails before any read, and anything else has
// the limit enforced while reading. too_large is cleared first and set only for these two size
// refusals.
Result<std::string> read_whole_file(const fs::path& path, std::size_t max_bytes, bool* too_large) {
  if (too_large != nullptr) *too_large = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return Failure{describe(errno)};
  }
  FileDescriptor file(fd);
  struct stat info {};
  // If fstat fails, the file is still read, with no size hint and the limit checked as bytes
  // arrive.
  const bool known = ::fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    return Failure{describe(EISDIR)};
  }
  const bool regular = known && S_ISREG(info.st_mode);
  if (regular && static_cast<std::uintmax_t>(info.st_size) > max_bytes) {
    if (too_large != nullptr) *too_large = true;
    return Failure{"larger than the most that is read"};
  }
  int error_number = 0;
  bool over = false;
  auto bytes = read_all(fd, error_number, max_bytes, &over,
                        regular ? static_cast<std::size_t>(info.st_size) : 0);
  if (over) {
    if (too_large != nullptr) *too_large = true;
    return Failure{"larger than the most that is read"};
  }
  if (!bytes) return Failure{describe(error_number)};
  return std::move(*bytes);
}

// The type is checked on the opened descriptor, so it belongs to the file actually read, and the
// read has no size limit.
Result<std::string> read_regular_file(const fs::path& path) {
  // Non-blocking, so opening a pipe that nobody writes returns at once instead of waiting.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return Failure{describe(errno)};
  }
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return Failure{"not a regular file"};
  }
  int error_number = 0;
  auto bytes = read_all(fd, error_number);
  if (!bytes) return Failure{describe(error_number)};
  return std::move(*bytes);
}

namespace {

// Turns the internal convention, an optional reason text where empty means success, into a Result.
Result<void> done(std::optional<std::string> reason) {
  if (reason) return Failure{std::move(*reason)};
  return {};
}

// Resolves links, refuses names that denote a folder and takes an existing file's permission bits.
// It then replaces the name inside the parent folder, opened once, so the final name is looked up
// relative to that descriptor.
std::optional<std::string> write_atomically_reason(const fs::path& path, std::string_view bytes) {
  std::string error;
  const std::optional<fs::path> target = resolve_links(path, error);
  if (!target) return error;
  const fs::path name = target->filename();
  // A path ending in a slash has an empty filename; for example, "/tmp/x/" gives "". It is refused
  // as a folder before anything is created.
  if (name.empty() || name == "." || name == "..") return failure("cannot write", path, EISDIR);
  std::optional<mode_t> mode;
  struct stat info {};
  // target is already the last link's destination, so stat reads the file to be replaced. A
  // missing file leaves mode empty, and the umask decides.
  if (::stat(target->c_str(), &info) == 0) {
    if (auto refused = existing_mode(info, *target, mode)) return refused;
  }
  // A bare name such as "notes.txt" has no parent part, so the current folder is used.
  const fs::path parent = target->parent_path().empty() ? fs::path(".") : target->parent_path();
  const int folder = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A missing parent, as in no/such/folder.fountain, fails here before any file is made.
  if (folder < 0) return failure("cannot write", *target, errno);
  FileDescriptor closing(folder);
  return replace_in(folder, parent, name.string(), bytes, mode);
}

}  // namespace

Result<void> write_file_atomically(const fs::path& path, std::string_view bytes) {
  return done(write_atomically_reason(path, bytes));
}

// Pipes, terminals and other special files are written in place because renaming over them would
// replace the special file itself. A regular file, a folder or a missing name takes the atomic
// path, which refuses the folder.
Result<void> write_output_file(const fs::path& path, std::string_view bytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    // O_NOCTTY keeps a terminal opened here from becoming the process's controlling terminal.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failure{failure("cannot write", path, errno)};
    FileDescriptor file(fd);
    int error_number = write_all(file.get(), bytes) ? 0 : errno;
    if (file.close() != 0 && error_number == 0) error_number = errno;
    if (error_number != 0) return Failure{failure("cannot write", path, error_number)};
    return {};
  }
  return write_file_atomically(path, bytes);
}

// Creates the parent chain if needed and ignores errors there, since a failure then surfaces at
// the open below. It makes the child owner-only with 0700 if absent and opens it without following
// a link.
Result<Folder> Folder::open(const fs::path& parent, std::string_view name) {
  const fs::path path = parent / name;
  std::error_code code;
  fs::create_directories(parent, code);
  const int parent_fd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent_fd < 0) {
    return Failure{failure("cannot open the folder", parent, errno)};
  }
  FileDescriptor closing(parent_fd);
  const std::string child(name);
  // An existing entry of any kind passes here; the openat below decides whether it is a folder.
  if (::mkdirat(parent_fd, child.c_str(), 0700) != 0 && errno != EEXIST) {
    return Failure{failure("cannot create the folder", path, errno)};
  }
  const int fd =
      ::openat(parent_fd, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int error_number = errno;
    // ELOOP means the name is a link and ENOTDIR means it is not a folder, and both are reported
    // as not a folder.
    return Failure{error_number == ELOOP || error_number == ENOTDIR
                       ? "cannot open the folder " + path.string() + ": it is not a folder"
                       : failure("cannot open the folder", path, error_number)};
  }
  return Folder(fd, path);
}

// Leaves -1 behind so that only one object closes the descriptor.
Folder::Folder(Folder&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

// Self-assignment is skipped, because otherwise the close would drop the descriptor being kept.
Folder& Folder::operator=(Folder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

Folder::~Folder() {
  if (fd_ >= 0) ::close(fd_);
}

// O_NOFOLLOW makes a link fail with ELOOP, which is reported as not a regular file, and O_NONBLOCK
// keeps a pipe from stalling the open. missing is set only for ENOENT, so callers can tell absent
// from refused.
Result<std::string> Folder::read(std::string_view name, bool* missing) const {
  const std::string entry(name);
  const fs::path path = path_ / entry;
  if (missing) *missing = false;
  const int fd = ::openat(fd_, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT && missing) *missing = true;
    return Failure{errno == ELOOP ? "cannot read " + path.string() + ": not a regular file"
                                  : failure("cannot read", path, errno)};
  }
  FileDescriptor file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return Failure{"cannot read " + path.string() + ": not a regular file"};
  }
  int error_number = 0;
  auto bytes = read_all(fd, error_number);
  if (!bytes) return Failure{failure("cannot read", path, error_number)};
  return std::move(*bytes);
}

// Looks at the name without following links, so a link or another non-regular entry is refused by
// existing_mode and never written through; an absent name is created with the umask's bits.
Result<void> Folder::replace(std::string_view name, std::string_view bytes) const {
  const std::string entry(name);
  std::optional<mode_t> mode;
  struct stat info {};
  if (::fstatat(fd_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
    if (auto refused = existing_mode(info, path_ / entry, mode)) return Failure{*refused};
  } else if (errno != ENOENT) {
    return Failure{failure("cannot write", path_ / entry, errno)};
  }
  return done(replace_in(fd_, path_, entry, bytes, mode));
}

Result<std::vector<Folder::Entry>> Folder::regular_files() const {
  // A second descriptor is opened because closedir closes the one that fdopendir was given, which
  // leaves fd_ open for the Folder.
  const int listing_fd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listing_fd < 0 ? nullptr : ::fdopendir(listing_fd);
  if (listing == nullptr) {
    const int error_number = errno;
    if (listing_fd >= 0) ::close(listing_fd);
    return Failure{failure("cannot list", path_, error_number)};
  }
  std::vector<Entry> entries;
  // errno is cleared so that, when readdir returns null, a nonzero errno marks an error rather
  // than the end of the listing.
  errno = 0;
  while (const dirent* item = ::readdir(listing)) {
    struct stat info {};
    // An entry that cannot be examined is skipped rather than failing the whole listing; "." and
    // ".." drop out as folders.
    if (::fstatat(fd_, item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode)) entries.push_back({item->d_name, modified_ms(info)});
    errno = 0;
  }
  const int error_number = errno;
  ::closedir(listing);
  if (error_number != 0) {
    return Failure{failure("cannot list", path_, error_number)};
  }
  return entries;
}

// Moves a regular file under its own name or, if that is taken, stem-2, stem-3 and so on, e.g.
// a.fountain, then a-2.fountain. RENAME_NOREPLACE makes each try fail with EEXIST instead of
// overwriting, so a name taken by another writer between tries is skipped too.
Result<void> Folder::move_into(std::string_view name, const Folder& into, bool* missing) const {
  const std::string entry(name);
  if (missing) *missing = false;
  struct stat info {};
  if (::fstatat(fd_, entry.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    // missing is set only when the name is absent, not when it exists but cannot be moved.
    if (errno == ENOENT && missing) *missing = true;
    return Failure{failure("cannot move", path_ / entry, errno)};
  }
  if (!S_ISREG(info.st_mode))
    return Failure{"cannot move " + (path_ / entry).string() + ": not a regular file"};
  const fs::path as_path(entry);
  const std::string stem = as_path.stem().string();
  const std::string extension = as_path.extension().string();
  // n runs from 1, the plain name, to 9999; after that the clash is reported.
  for (int n = 1; n < 10000; ++n) {
    const std::string wanted = n == 1 ? entry : stem + "-" + std::to_string(n) + extension;
    if (::renameat2(fd_, entry.c_str(), into.fd_, wanted.c_str(), RENAME_NOREPLACE) == 0) {
      ::fsync(into.fd_);
      ::fsync(fd_);
      return {};
    }
    if (errno != EEXIST) return Failure{failure("cannot move", path_ / entry, errno)};
  }
  return Failure{failure("cannot move", path_ / entry, EEXIST)};
}

}  // namespace fennel
