#include "serve.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <thread>

#include "atomic_file.h"
#include "build_folders.h"
#include "convert.h"
#include "http.h"

#ifndef FENNEL_SERVICE_ORIGIN
#define FENNEL_SERVICE_ORIGIN ""
#endif

namespace fennel::cli {
namespace {

constexpr std::size_t kMaxHead = 32 * 1024;
constexpr int kIdleSeconds = 15;

struct Response {
  int status = 200;
  std::string_view reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

Response plain(int status, std::string_view reason) {
  Response response{status, reason, {{"Content-Type", "text/plain; charset=utf-8"}}, {}};
  response.body = std::to_string(status) + " " + std::string(reason) + "\n";
  return response;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

Response answer(const Request& request, const std::filesystem::path& root) {
  if (request.method != "GET" && request.method != "HEAD") {
    Response response = plain(405, "Method Not Allowed");
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
  }
  // A page on another site must not reach this server through a name that resolves here.
  if (const std::string* host = request.header("host");
      host != nullptr && !is_loopback_host(*host)) {
    return plain(403, "Forbidden");
  }
  const auto path = request_path(request.target);
  if (!path) return plain(400, "Bad Request");
  const Resolved resolved = resolve_path(root, *path);
  if (resolved.kind == Resolved::Kind::Forbidden) return plain(403, "Forbidden");
  std::string error;
  const auto bytes =
      resolved.kind == Resolved::Kind::Found ? read_whole_file(resolved.file, error) : std::nullopt;
  if (!bytes) return plain(404, "Not Found");

  Response response;
  const std::string_view type = media_type(resolved.file.filename().string());
  response.headers.emplace_back("Content-Type", std::string(type));
  response.headers.emplace_back("Cache-Control", "no-cache");
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  if (type.starts_with("text/html")) {
    response.headers.emplace_back("Content-Security-Policy",
                                  content_security_policy(*bytes, FENNEL_SERVICE_ORIGIN));
  }
  response.body = std::move(*bytes);
  return response;
}

std::string head_of(const Response& response, bool keep_alive) {
  std::string head =
      "HTTP/1.1 " + std::to_string(response.status) + " " + std::string(response.reason) + "\r\n";
  for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
  head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
  head += keep_alive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  return head;
}

bool wants_keep_alive(const Request& request) {
  const std::string* connection = request.header("connection");
  std::string value = connection != nullptr ? *connection : "";
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (request.version == "HTTP/1.0") return value.find("keep-alive") != std::string::npos;
  return value.find("close") == std::string::npos;
}

void serve_connection(int fd, std::filesystem::path root) {
  timeval timeout{kIdleSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::string buffer;
  char chunk[8192];
  bool open = true;
  while (open) {
    std::size_t end;
    while ((end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHead) {
        Response response = plain(431, "Request Header Fields Too Large");
        send_all(fd, head_of(response, false) + response.body);
        ::close(fd);
        return;
      }
      const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd);
        return;
      }
      buffer.append(chunk, static_cast<std::size_t>(n));
    }
    const std::string head = buffer.substr(0, end);
    buffer.erase(0, end + 4);

    const auto request = parse_request_head(head);
    Response response;
    bool keep_alive = false;
    if (!request) {
      response = plain(400, "Bad Request");
    } else {
      response = answer(*request, root);
      // A request body is never expected; rather than skip one, end the connection.
      keep_alive = wants_keep_alive(*request) && request->header("content-length") == nullptr &&
                   request->header("transfer-encoding") == nullptr;
    }
    const bool head_only = request && request->method == "HEAD";
    std::string bytes = head_of(response, keep_alive);
    if (!head_only) bytes += response.body;
    open = send_all(fd, bytes) && keep_alive;
  }
  ::close(fd);
}

}  // namespace

std::string default_web_root() {
  return folder_beside_program("web", "build/web");
}

int run_serve(const ServeOptions& options, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  const std::string root_text = options.root.value_or(default_web_root());
  std::error_code ec;
  const fs::path root = fs::canonical(root_text, ec);
  if (ec || !fs::is_directory(root, ec)) {
    err << "fennel: no page to serve at " << root_text
        << " (build it with make build, or name a folder with --root)\n";
    return kExitFailure;
  }
  if (options.port < 0 || options.port > 65535) {
    err << "fennel: port " << options.port << " is out of range\n";
    return kExitUsage;
  }

  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) {
    err << "fennel: cannot open a socket: " << std::strerror(errno) << '\n';
    return kExitFailure;
  }
  const int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(options.port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0) {
    err << "fennel: cannot listen on 127.0.0.1:" << options.port << ": " << std::strerror(errno)
        << '\n';
    ::close(listener);
    return kExitFailure;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);

  out << "fennel is serving " << root.string()
      << "\nOpen http://127.0.0.1:" << ntohs(address.sin_port)
      << "/ in a browser. Press Ctrl+C to stop." << std::endl;

  while (true) {
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE) {
        if (errno == EMFILE || errno == ENFILE)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      err << "fennel: cannot accept connections: " << std::strerror(errno) << '\n';
      ::close(listener);
      return kExitFailure;
    }
    std::thread(serve_connection, fd, root).detach();
  }
}

}  // namespace fennel::cli
