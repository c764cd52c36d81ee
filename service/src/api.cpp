#include "api.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "fennel/pulse.h"
#include "fennel/record.h"

namespace fennel::service {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kShareIdAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr std::size_t kShareIdBytes = 12;  // 96 bits, 16 characters
constexpr std::size_t kShareIdMax = 64;

std::int64_t millis(std::chrono::system_clock::time_point time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

std::string day_text(std::chrono::sys_days day) {
  const std::chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

bool is_share_id(std::string_view id) {
  return !id.empty() && id.size() <= kShareIdMax &&
         id.find_first_not_of(kShareIdAlphabet) == std::string_view::npos;
}

std::string new_share_id() {
  std::array<unsigned char, kShareIdBytes> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw StorageError("no random source");
  }
  std::string id;
  // Three bytes make four characters of the 64-character alphabet: no bias.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::uint32_t group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) id += kShareIdAlphabet[(group >> shift) & 63];
  }
  return id;
}

std::array<unsigned char, 32> digest_of(std::string_view text) {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr);
  return digest;
}

Response with_cors(Response response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  return response;
}

// Every answer of the API that is not a success says what failed in one shape,
// {"reason": "..."}, which the page and the command read.
Response reason(int status, std::string_view why) {
  return json_response(status, Json{{"reason", why}}.dump());
}

Response method_not_allowed(std::string_view allowed) {
  Response response = reason(405, "method not allowed");
  response.headers.emplace_back("Allow", std::string(allowed));
  return response;
}

Response unauthorized() {
  Response response = reason(401, "a valid bearer token is needed");
  response.headers.emplace_back("WWW-Authenticate", "Bearer");
  return response;
}

}  // namespace

const Api::Route* Api::route_for(std::string_view path) {
  static constexpr Route kRoutes[] = {
      {"/version.json", "", 0, &Api::version_manifest},
      {"/api/pulse", "POST", kPulseBodyLimit, &Api::pulse},
      {"/api/share", "POST", kShareBodyLimit, &Api::share_create},
      {"/api/share/", "", 0, &Api::share_by_id},
  };
  for (const Route& route : kRoutes) {
    const bool prefix = route.path.ends_with('/');
    if (prefix ? path.starts_with(route.path) : path == route.path) return &route;
  }
  return nullptr;
}

bool is_api_path(std::string_view path) {
  // Unknown paths under "/api" are the API's 404, never a page file of that name.
  return Api::route_for(path) || path == "/api" || path.starts_with("/api/");
}

std::size_t body_limit(std::string_view method, std::string_view path) {
  const Api::Route* route = Api::route_for(path);
  return route && method == route->body_method ? route->body_limit : 0;
}

// What a pulse counts: one "field:value" key per field of the payload the page sends.
std::optional<std::vector<std::string>> pulse_keys(std::string_view body) {
  const std::optional<PulsePayload> payload = read_pulse_payload(body);
  if (!payload) return std::nullopt;
  return std::vector<std::string>{"theme:" + payload->theme, "mode:" + payload->mode,
                                  "layout:" + payload->layout, "platform:" + payload->platform,
                                  "version:" + payload->version};
}

Api::Api(StoragePool& pool, ApiSettings settings, Clock clock)
    : pool_(pool), settings_(std::move(settings)), clock_(std::move(clock)), pulses_(pool) {}

void Api::answer(const Request& request, std::string_view path, std::string_view query,
                 Reply reply) {
  const Route* route = route_for(path);
  if (!route) return reply(reason(404, "no such endpoint"));
  const std::string_view tail = route->path.ends_with('/') ? path.substr(route->path.size()) : "";
  (this->*route->handler)(request, Target{tail, query}, std::move(reply));
}

void Api::close() {
  pulses_.stop();
}

bool Api::authorized(const Request& request, const std::string& token) const {
  constexpr std::string_view kScheme = "Bearer ";
  std::string_view given = request.authorization;
  if (given.size() < kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(given[i])) !=
        std::tolower(static_cast<unsigned char>(kScheme[i]))) {
      return false;
    }
  }
  given.remove_prefix(kScheme.size());
  // Digests of equal length, compared in constant time, so neither the token's characters nor
  // its length show in the answer's timing.
  const auto expected = digest_of(token);
  const auto offered = digest_of(given);
  return CRYPTO_memcmp(expected.data(), offered.data(), expected.size()) == 0;
}

void Api::version_manifest(const Request& request, Target, Reply reply) {
  if (request.method != "GET" && request.method != "HEAD") {
    return reply(method_not_allowed("GET, HEAD"));
  }
  if (!settings_.version_manifest) return reply(with_cors(reason(404, "no version manifest")));
  // Read on every request, so the owner announces a release by replacing the file.
  std::ifstream in(*settings_.version_manifest, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return reply(with_cors(reason(503, "the version manifest cannot be read")));
  reply(with_cors(json_response(200, text.str())));
}

void Api::pulse(const Request& request, Target target, Reply reply) {
  const auto today = std::chrono::floor<std::chrono::days>(clock_());
  if (request.method == "POST") {
    auto keys = pulse_keys(request.body);
    if (!keys) return reply(with_cors(reason(400, "not a pulse")));
    return pulses_.add(day_text(today), std::move(*keys), std::move(reply));
  }
  if (request.method == "OPTIONS") {
    // The desktop page posts from its own origin with a JSON content type.
    Response response = with_cors(text_response(204));
    response.headers.emplace_back("Access-Control-Allow-Methods", "POST");
    response.headers.emplace_back("Access-Control-Allow-Headers", "content-type");
    response.headers.emplace_back("Access-Control-Max-Age", "86400");
    return reply(std::move(response));
  }
  if (request.method != "GET") return reply(method_not_allowed("GET, POST, OPTIONS"));

  if (!settings_.pulse_token) return reply(reason(404, "the pulse summary is off"));
  if (!authorized(request, *settings_.pulse_token)) return reply(unauthorized());
  int days = 0;
  constexpr std::string_view kDays = "days=";
  const std::string_view query = target.query;
  const std::string_view value = query.starts_with(kDays) ? query.substr(kDays.size()) : "";
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), days);
  if (value.empty() || value.front() == '+' || value.front() == '-' || error != std::errc() ||
      end != value.data() + value.size() || days < 1 || days > kPulseMaxDays) {
    return reply(reason(400, "days must be a whole number from 1 to 366"));
  }

  const auto first = today - std::chrono::days(days - 1);
  pool_.call(
      [first, today](Storage& storage) {
        std::map<std::string, std::int64_t> per_day;
        std::map<std::string, std::int64_t> totals;
        std::int64_t pings = 0;
        for (const PulseCount& count : storage.pulse_counts(day_text(first), day_text(today))) {
          if (count.key.empty()) {
            per_day[count.day] += count.count;
            pings += count.count;
          } else {
            totals[count.key] += count.count;
          }
        }
        Json summary = {{"pings", pings}, {"days", Json::array()}, {"totals", Json::object()}};
        for (auto day = first; day <= today; day += std::chrono::days(1)) {
          const std::string text = day_text(day);
          const auto it = per_day.find(text);
          summary["days"].push_back(
              {{"day", text}, {"pings", it == per_day.end() ? 0 : it->second}});
        }
        for (const auto& [key, count] : totals) summary["totals"][key] = count;
        return json_response(200, summary.dump());
      },
      std::move(reply));
}

void Api::share_create(const Request& request, Target, Reply reply) {
  if (request.method != "POST") return reply(method_not_allowed("POST"));
  if (!settings_.share_token) return reply(reason(404, "sharing is off"));
  if (!authorized(request, *settings_.share_token)) return reply(unauthorized());
  const Json body = Json::parse(request.body, nullptr, false);
  if (!body.is_object() || !body.contains("title") || !body["title"].is_string() ||
      !body.contains("fountain") || !body["fountain"].is_string() || !body.contains("sidecar") ||
      !body["sidecar"].is_object()) {
    return reply(reason(400, "a share is an object with a title, fountain text and a sidecar"));
  }
  // The link is made from the configured origin, else from the Host the request named (checked
  // by then); a request without either has nothing to make it from.
  if (settings_.origin.empty() && request.host.empty()) {
    return reply(reason(400, "no origin to make the link from: send a Host field"));
  }
  const std::string origin = settings_.origin.empty() ? "http://" + request.host : settings_.origin;
  const auto now = clock_();
  const auto expires = now + kShareLifetime;
  auto share = std::make_shared<const StoredShare>(
      StoredShare{body["title"].get<std::string>(), body["fountain"].get<std::string>(),
                  body["sidecar"].dump(), millis(now), millis(expires), false});
  pool_.call(
      [share, origin, now, expires](Storage& storage) {
        storage.forget_expired(millis(now));
        std::string id = new_share_id();
        // 96 random bits collide practically never; a collision is retried, never overwritten.
        for (int attempt = 0; !storage.add_share(id, *share); ++attempt) {
          if (attempt == 3) throw StorageError("no free share id");
          id = new_share_id();
        }
        return json_response(
            201,
            Json{{"id", id}, {"url", origin + "/s/" + id}, {"expires", iso_time(expires)}}.dump());
      },
      std::move(reply));
}

void Api::share_by_id(const Request& request, Target target, Reply reply) {
  const std::string_view id = target.tail;
  if (request.method == "DELETE") {
    if (!settings_.share_token) return reply(reason(404, "sharing is off"));
    if (!authorized(request, *settings_.share_token)) return reply(unauthorized());
    if (!is_share_id(id)) return reply(reason(404, "missing"));
    return pool_.call(
        [id = std::string(id)](Storage& storage) {
          return storage.revoke_share(id) ? text_response(204) : reason(404, "missing");
        },
        std::move(reply));
  }
  if (request.method != "GET" && request.method != "HEAD") {
    return reply(method_not_allowed("GET, HEAD, DELETE"));
  }
  if (!is_share_id(id)) return reply(with_cors(reason(404, "missing")));
  pool_.call(
      [id = std::string(id), clock = clock_](Storage& storage) {
        const auto share = storage.share(id);
        if (!share) return with_cors(reason(404, "missing"));
        if (share->revoked) return with_cors(reason(410, "off"));
        if (millis(clock()) >= share->expires_ms) return with_cors(reason(410, "expired"));
        Json sidecar = Json::parse(share->sidecar, nullptr, false);
        if (sidecar.is_discarded()) sidecar = Json::object();
        return with_cors(json_response(
            200, Json{{"title", share->title}, {"fountain", share->fountain}, {"sidecar", sidecar}}
                     .dump()));
      },
      std::move(reply));
}

}  // namespace fennel::service
