#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "fennel/shell.h"
#include "shell_internal.h"

namespace fennel {
namespace {

std::string os_failure(std::string_view what, const std::filesystem::path& path, int error) {
  return std::string(what) + " " + path.string() + ": " + std::system_category().message(error);
}

// Decodes one code point at `i`, or returns false on any malformed, overlong or surrogate form.
bool next_code_point(std::string_view text, std::size_t& i, char32_t& out) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  char32_t cp = 0;
  if (lead < 0x80) {
    out = lead;
    ++i;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return false;
  }
  if (i + length > text.size()) return false;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += length;
  out = cp;
  return true;
}

bool is_unicode_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  char32_t cp = 0;
  while (i < text.size()) {
    if (!next_code_point(text, i, cp)) return false;
  }
  return true;
}

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool seen = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    char32_t cp = 0;
    if (!next_code_point(text, i, cp)) {
      cp = 0xFFFD;
      i = start + 1;
    }
    if (!is_unicode_space(cp)) {
      if (!seen) begin = start;
      seen = true;
      end = i;
    }
  }
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t start = i;
    char32_t cp = 0;
    if (next_code_point(bytes, i, cp)) {
      out.append(bytes.substr(start, i - start));
    } else {
      out.append("\xEF\xBF\xBD");
      i = start + 1;
    }
  }
  return out;
}

std::filesystem::path application_data_folder(std::string_view xdg_config_home,
                                              std::string_view home, std::string_view app_id) {
  // The XDG rule: a relative XDG_CONFIG_HOME is invalid and ignored.
  const std::filesystem::path xdg(xdg_config_home);
  if (!xdg_config_home.empty() && xdg.is_absolute()) return xdg / app_id;
  return std::filesystem::path(home) / ".config" / app_id;
}

std::optional<std::string> decode_base64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (const char c : text) {
    int value = 0;
    if (c >= 'A' && c <= 'Z') {
      value = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      value = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      value = c - '0' + 52;
    } else if (c == '+') {
      value = 62;
    } else if (c == '/') {
      value = 63;
    } else if (c == '\n' || c == '\r' || c == '=') {
      continue;
    } else {
      return std::nullopt;
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<char>((bits >> bit_count) & 0xFF));
    }
  }
  return out;
}

bool is_document_id(std::string_view id) {
  if (id.empty()) return false;
  for (const char c : id) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
  std::filesystem::path temporary = target;
  temporary.replace_extension("fountain.tmp");
  return temporary;
}

std::optional<std::string> write_whole_file(const std::filesystem::path& path,
                                            std::string_view bytes, bool fresh) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (fresh ? O_EXCL | O_NOFOLLOW : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return os_failure("cannot create", path, errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return os_failure("cannot write", path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The safety net is only as good as the bytes reaching the disk before the rename publishes them.
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return os_failure("cannot write", path, error);
  }
  if (::close(fd) != 0) return os_failure("cannot write", path, errno);
  return std::nullopt;
}

std::optional<std::string> replace_file_safely(const std::filesystem::path& target,
                                               std::string_view bytes) {
  const std::filesystem::path temporary = temporary_path_for(target);
  // A leftover (or planted) temporary file, even a link to somewhere else, is removed rather
  // than written through: the new content always goes into a new file beside the target.
  if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
    return os_failure("cannot remove", temporary, errno);
  }
  if (auto failure = write_whole_file(temporary, bytes, true)) return failure;
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    return os_failure("cannot replace", target, errno);
  }
  return std::nullopt;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

std::string autosave_title(std::string_view text) {
  constexpr int kLinesLooked = 8;
  constexpr std::string_view kPrefix = "Title:";
  std::size_t start = 0;
  for (int line = 0; line < kLinesLooked && start <= text.size(); ++line) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view content = text.substr(start, end - start);
    if (!last && content.ends_with('\r')) content.remove_suffix(1);
    if (content.starts_with(kPrefix)) {
      const std::string_view rest = trim_unicode_space(content.substr(kPrefix.size()));
      return rest.empty() ? std::string("untitled") : std::string(rest);
    }
    if (last) break;
    start = end + 1;
  }
  return "untitled";
}

}  // namespace fennel
