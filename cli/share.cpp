#include "share.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "convert.h"
#include "fennel/fountain.h"
#include "fennel/json_shapes.h"
#include "fennel/spelling.h"

namespace fennel::cli {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

constexpr std::chrono::seconds kTimeout{30};

struct Address {
  bool secure = false;
  std::string host;
  std::string port;
  std::string prefix;  // a path the service lives under, without a trailing slash
};

std::optional<Address> parse_address(std::string_view url) {
  Address address;
  if (url.starts_with("https://")) {
    address.secure = true;
    url.remove_prefix(8);
  } else if (url.starts_with("http://")) {
    url.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  const std::size_t slash = url.find('/');
  std::string_view authority = url.substr(0, slash);
  address.prefix = slash == std::string_view::npos ? "" : std::string(url.substr(slash));
  while (address.prefix.ends_with('/')) address.prefix.pop_back();
  if (authority.empty() || authority.find('@') != std::string_view::npos) return std::nullopt;
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    address.port = authority.substr(colon + 1);
    authority = authority.substr(0, colon);
    if (address.port.empty() || address.port.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
  } else {
    address.port = address.secure ? "443" : "80";
  }
  if (authority.starts_with('[') && authority.ends_with(']')) {
    authority = authority.substr(1, authority.size() - 2);
  }
  address.host = authority;
  return address.host.empty() ? std::nullopt : std::optional(address);
}

template <class Stream>
http::response<http::string_body> exchange(Stream& stream,
                                           http::request<http::string_body>& request) {
  http::write(stream, request);
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  parser.body_limit(64 * 1024);
  http::read(stream, buffer, parser);
  return parser.release();
}

http::response<http::string_body> post(const Address& address, const std::string& token,
                                       const std::string& body) {
  net::io_context context;
  tcp::resolver resolver(context);
  const auto endpoints = resolver.resolve(address.host, address.port);
  http::request<http::string_body> request{http::verb::post, address.prefix + "/api/share", 11};
  const bool default_port = address.port == (address.secure ? "443" : "80");
  const std::string host_name =
      address.host.find(':') != std::string::npos ? "[" + address.host + "]" : address.host;
  request.set(http::field::host, default_port ? host_name : host_name + ":" + address.port);
  request.set(http::field::authorization, "Bearer " + token);
  request.set(http::field::content_type, "application/json");
  request.set(http::field::user_agent, "fennel");
  request.body() = body;
  request.prepare_payload();

  if (!address.secure) {
    beast::tcp_stream stream(context);
    stream.expires_after(kTimeout);
    stream.connect(endpoints);
    auto response = exchange(stream, request);
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    return response;
  }
  ssl::context tls(ssl::context::tls_client);
  tls.set_default_verify_paths();
  tls.set_verify_mode(ssl::verify_peer);
  beast::ssl_stream<beast::tcp_stream> stream(context, tls);
  if (!SSL_set_tlsext_host_name(stream.native_handle(), address.host.c_str())) {
    throw beast::system_error(
        beast::error_code(static_cast<int>(::ERR_get_error()), net::error::get_ssl_category()));
  }
  stream.set_verify_callback(ssl::host_name_verification(address.host));
  beast::get_lowest_layer(stream).expires_after(kTimeout);
  beast::get_lowest_layer(stream).connect(endpoints);
  stream.handshake(ssl::stream_base::client);
  auto response = exchange(stream, request);
  beast::error_code ignored;
  stream.shutdown(ignored);
  return response;
}

}  // namespace

std::string share_body(const std::string& title, const std::string& fountain,
                       const std::string& sidecar_json) {
  nlohmann::ordered_json body = {{"title", title},
                                 {"fountain", fountain},
                                 {"sidecar", nlohmann::ordered_json::parse(sidecar_json)}};
  return body.dump();
}

int run_share(const ShareOptions& options, std::ostream& out, std::ostream& err) {
  std::string service = options.service;
  while (service.ends_with('/')) service.pop_back();
  const auto address = parse_address(service);
  if (!address) {
    err << "fennel: --service wants an http:// or https:// address, not " << options.service
        << '\n';
    return kExitFailure;
  }
  std::optional<std::string> token = options.token;
  if (!token) {
    if (const char* value = std::getenv("FENNEL_SHARE_TOKEN"); value != nullptr && *value != 0) {
      token = value;
    }
  }
  if (!token || token->empty()) {
    err << "fennel: sharing needs the service's token (--token or FENNEL_SHARE_TOKEN)\n";
    return kExitFailure;
  }

  const Result<InputScript> input = read_input(options.input);
  if (!input) {
    err << "fennel: " << input.error() << '\n';
    return kExitFailure;
  }
  FountainBody fountain = write_fountain_body(input->script.elements);
  fountain.sidecar.words = script_words(input->script);
  const std::string body =
      share_body(input->script.title, fountain.text, sidecar_json(fountain.sidecar));

  http::response<http::string_body> response;
  try {
    response = post(*address, *token, body);
  } catch (const std::exception& failure) {
    err << "fennel: cannot reach " << service << ": " << failure.what() << '\n';
    return kExitFailure;
  }
  switch (response.result_int()) {
    case 201: {
      const auto answer = nlohmann::json::parse(response.body(), nullptr, false);
      if (answer.is_object() && answer.contains("id") && answer["id"].is_string()) {
        out << service << "/s/" << answer["id"].get<std::string>() << '\n';
        return kExitOk;
      }
      err << "fennel: " << service << " answered without a share id\n";
      return kExitFailure;
    }
    case 401:
      err << "fennel: " << service << " refused the token\n";
      return kExitFailure;
    case 404:
      err << "fennel: " << service << " takes no shares (SHARE_TOKEN is not set there)\n";
      return kExitFailure;
    case 413:
      err << "fennel: the script is too large to share (1 MiB at most)\n";
      return kExitFailure;
    default: {
      // The service says why in {"reason": ...}; an answer from anything else has no such field.
      const auto answer = nlohmann::json::parse(response.body(), nullptr, false);
      const bool has_reason =
          answer.is_object() && answer.contains("reason") && answer["reason"].is_string();
      err << "fennel: " << service << " answered " << response.result_int();
      if (has_reason) err << ": " << answer["reason"].get<std::string>();
      err << '\n';
      return kExitFailure;
    }
  }
}

}  // namespace fennel::cli
