// Every endpoint of the service and every bad input, answered in-process on a real store: SQLite
// in a temporary folder and PostgreSQL on a throwaway server.
#include "api.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "postgres_cluster.h"
#include "routes.h"
#include "storage_pool.h"

namespace fennel::service {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

constexpr std::string_view kPulse =
    R"({"theme":"board","mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})";

class ServiceApi : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fennel-api-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "web");
    std::ofstream(dir_ / "web" / "index.html") << "<!doctype html><p>shell";
    std::ofstream(dir_ / "version.json") << R"({"version":"0.2.0"})";
    storage_ = GetParam() == "sqlite" ? open_sqlite_storage(dir_ / "fennel.sqlite3")
                                      : open_postgres_storage(testing::new_postgres_database());
    pool_ = std::make_unique<StoragePool>(
        *storage_, StoragePoolSettings{storage_->connections(), 5s, 0ms, {}});
    make_service({"pulse-secret", "share-secret", dir_ / "version.json", "https://fennel.test"});
  }
  void TearDown() override {
    routes_.reset();
    api_.reset();
    pool_.reset();
    files_.reset();
    storage_.reset();
    fs::remove_all(dir_);
  }

  void make_service(ApiSettings settings) {
    routes_.reset();
    files_ = std::make_unique<StaticFiles>(fs::canonical(dir_ / "web"), "");
    api_ = std::make_unique<service::Api>(*pool_, std::move(settings), [this] { return now_; });
    routes_ = std::make_unique<Routes>(*files_, *api_, std::vector<std::string>{"fennel.test"});
  }

  Response call(std::string method, std::string target, std::string body = "",
                std::string authorization = "") {
    return routes_->answer(Request{std::move(method), std::move(target), "fennel.test",
                                   std::move(authorization), "", std::move(body)});
  }

  Json summary(int days) {
    const Response response =
        call("GET", "/api/pulse?days=" + std::to_string(days), "", "Bearer pulse-secret");
    EXPECT_EQ(response.status, 200) << *response.body;
    return Json::parse(*response.body);
  }

  std::string create_share(std::string body) {
    const Response response = call("POST", "/api/share", std::move(body), "Bearer share-secret");
    EXPECT_EQ(response.status, 201) << *response.body;
    return Json::parse(*response.body).value("id", "");
  }

  fs::path dir_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<StoragePool> pool_;
  std::unique_ptr<StaticFiles> files_;
  std::unique_ptr<service::Api> api_;
  std::unique_ptr<Routes> routes_;
  // 2026-09-16 23:30 UTC
  std::chrono::system_clock::time_point now_ =
      std::chrono::sys_days{std::chrono::year{2026} / 9 / 16} + 23h + 30min;
};

TEST_P(ServiceApi, PulsesAreCountedPerUtcDayAndSummarised) {
  EXPECT_EQ(call("POST", "/api/pulse", std::string(kPulse)).status, 204);
  EXPECT_EQ(call("POST", "/api/pulse",
                 R"({"version":"0.1.21","platform":"linux","layout":"zen","mode":"auto",)"
                 R"("theme":"night","extra":{"ignored":true}})")
                .status,
            204);
  now_ += 1h;  // past midnight UTC: the next day
  EXPECT_EQ(call("POST", "/api/pulse", std::string(kPulse)).status, 204);

  const Json week = summary(7);
  EXPECT_EQ(week["pings"], 3);
  ASSERT_EQ(week["days"].size(), 7u);
  EXPECT_EQ(week["days"][0], (Json{{"day", "2026-09-11"}, {"pings", 0}}));
  EXPECT_EQ(week["days"][5], (Json{{"day", "2026-09-16"}, {"pings", 2}}));
  EXPECT_EQ(week["days"][6], (Json{{"day", "2026-09-17"}, {"pings", 1}}));
  EXPECT_EQ(week["totals"], (Json{{"theme:board", 2},
                                  {"theme:night", 1},
                                  {"mode:auto", 3},
                                  {"layout:rail", 2},
                                  {"layout:zen", 1},
                                  {"platform:web", 2},
                                  {"platform:linux", 1},
                                  {"version:0.1.21", 3}}));

  const Json today = summary(1);
  EXPECT_EQ(today["pings"], 1);
  EXPECT_EQ(today["days"], (Json::array({{{"day", "2026-09-17"}, {"pings", 1}}})));
  EXPECT_EQ(today["totals"]["theme:board"], 1);
  EXPECT_EQ(summary(366)["days"].size(), 366u);

  const Response read = call("GET", "/api/pulse?days=30", "", "bearer pulse-secret");
  EXPECT_EQ(read.status, 200);
  EXPECT_EQ(*read.header("Cache-Control"), "no-store");
}

TEST_P(ServiceApi, BadPulsesAreRefusedAndNotCounted) {
  const std::string too_long(33, 'a');
  const std::string longest(32, 'a');
  const std::string cases[] = {
      "",
      "not json",
      "[]",
      R"("board")",
      R"({"theme":"board","mode":"auto","layout":"rail","platform":"web"})",
      R"({"theme":"Board","mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})",
      R"({"theme":"bo ard","mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})",
      R"({"theme":"board:x","mode":"auto","layout":"rail","platform":"web","version":"1"})",
      R"({"theme":7,"mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})",
      R"({"theme":null,"mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})",
      R"({"theme":"board","mode":"auto","layout":"rail","platform":"web","version":")" + too_long +
          R"("})",
      R"({"theme":"தமிழ்","mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})",
      std::string(kPulse) + "x",
  };
  for (const std::string& body : cases) {
    EXPECT_EQ(call("POST", "/api/pulse", body).status, 400) << body;
  }
  EXPECT_EQ(summary(7)["pings"], 0);
  EXPECT_EQ(call("POST", "/api/pulse",
                 R"({"theme":"board","mode":"auto","layout":"rail","platform":"web","version":")" +
                     longest + R"("})")
                .status,
            204);
  EXPECT_EQ(summary(7)["pings"], 1);
  EXPECT_EQ(call("PUT", "/api/pulse", std::string(kPulse)).status, 405);
}

TEST_P(ServiceApi, PulseSummaryNeedsTheTokenAndAWindow) {
  const struct {
    std::string target;
    std::string authorization;
    int status;
  } cases[] = {
      {"/api/pulse?days=7", "", 401},
      {"/api/pulse?days=7", "Bearer wrong", 401},
      {"/api/pulse?days=7", "Bearer pulse-secre", 401},
      {"/api/pulse?days=7", "Bearer pulse-secrets", 401},
      {"/api/pulse?days=7", "Basic pulse-secret", 401},
      {"/api/pulse?days=7", "pulse-secret", 401},
      {"/api/pulse?days=7", "Bearer share-secret", 401},
      {"/api/pulse?days=0", "Bearer pulse-secret", 400},
      {"/api/pulse?days=367", "Bearer pulse-secret", 400},
      {"/api/pulse?days=-1", "Bearer pulse-secret", 400},
      {"/api/pulse?days=+7", "Bearer pulse-secret", 400},
      {"/api/pulse?days=7x", "Bearer pulse-secret", 400},
      {"/api/pulse?days=", "Bearer pulse-secret", 400},
      {"/api/pulse", "Bearer pulse-secret", 400},
      {"/api/pulse?days=99999999999999999999", "Bearer pulse-secret", 400},
      {"/api/pulse?days=366", "Bearer pulse-secret", 200},
      {"/api/pulse?days=1", "Bearer pulse-secret", 200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("GET", c.target, "", c.authorization).status, c.status)
        << c.target << " " << c.authorization;
  }
  // Without a configured token the summary does not exist, whatever is offered.
  make_service({std::nullopt, "share-secret", std::nullopt, ""});
  EXPECT_EQ(call("GET", "/api/pulse?days=7", "", "Bearer pulse-secret").status, 404);
  EXPECT_EQ(call("GET", "/api/pulse?days=7", "", "Bearer ").status, 404);
  EXPECT_EQ(call("POST", "/api/pulse", std::string(kPulse)).status, 204);
}

TEST_P(ServiceApi, SharesLiveSevenDaysAndCanBeRevoked) {
  const std::string body =
      R"({"title":"Night Bus","fountain":"INT. BUS - NIGHT\n\nRavi looks out.\n",)"
      R"("sidecar":{"version":1,"lang":{"1":"ta"}}})";
  const Response created = call("POST", "/api/share", body, "Bearer share-secret");
  ASSERT_EQ(created.status, 201) << *created.body;
  const Json answer = Json::parse(*created.body);
  const std::string id = answer["id"];
  EXPECT_GE(id.size(), 16u);  // 96 bits in a 64-character alphabet
  EXPECT_EQ(
      id.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-"),
      std::string::npos);
  EXPECT_EQ(answer["url"], "https://fennel.test/s/" + id);
  EXPECT_EQ(answer["expires"], "2026-09-23T23:30:00.000Z");
  EXPECT_NE(create_share(body), id);

  const Response fetched = call("GET", "/api/share/" + id);
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(Json::parse(*fetched.body), Json::parse(body));
  EXPECT_EQ(*fetched.header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(*fetched.header("Cache-Control"), "no-store");

  now_ += 7 * 24h - 1s;
  EXPECT_EQ(call("GET", "/api/share/" + id).status, 200);
  now_ += 1s;
  const Response expired = call("GET", "/api/share/" + id);
  EXPECT_EQ(expired.status, 410);
  EXPECT_EQ(Json::parse(*expired.body), (Json{{"reason", "expired"}}));
  // Creating another share forgets expired texts; the expired id still says so.
  create_share(body);
  EXPECT_EQ(storage_->share(id)->fountain, "");
  EXPECT_EQ(Json::parse(*call("GET", "/api/share/" + id).body)["reason"], "expired");

  const std::string live = create_share(body);
  EXPECT_EQ(call("DELETE", "/api/share/" + live, "", "Bearer wrong").status, 401);
  EXPECT_EQ(call("DELETE", "/api/share/" + live).status, 401);
  EXPECT_EQ(call("GET", "/api/share/" + live).status, 200);
  EXPECT_EQ(call("DELETE", "/api/share/" + live, "", "Bearer share-secret").status, 204);
  for (int twice = 0; twice < 2; ++twice) {
    const Response off = call("GET", "/api/share/" + live);
    EXPECT_EQ(off.status, 410);
    EXPECT_EQ(Json::parse(*off.body), (Json{{"reason", "off"}}));
  }
  EXPECT_EQ(storage_->share(live)->fountain, "");
  EXPECT_EQ(call("DELETE", "/api/share/NoSuchShare000", "", "Bearer share-secret").status, 404);
}

TEST_P(ServiceApi, BadSharesAndUnknownIds) {
  const std::string bodies[] = {
      "",
      "[]",
      R"({"title":"t","fountain":"f"})",
      R"({"title":"t","sidecar":{}})",
      R"({"fountain":"f","sidecar":{}})",
      R"({"title":1,"fountain":"f","sidecar":{}})",
      R"({"title":"t","fountain":["f"],"sidecar":{}})",
      R"({"title":"t","fountain":"f","sidecar":"{}"})",
      R"({"title":"t","fountain":"f","sidecar":{}} trailing)",
  };
  for (const std::string& body : bodies) {
    EXPECT_EQ(call("POST", "/api/share", body, "Bearer share-secret").status, 400) << body;
  }
  const std::string good = R"({"title":"t","fountain":"f","sidecar":{}})";
  EXPECT_EQ(call("POST", "/api/share", good).status, 401);
  EXPECT_EQ(call("POST", "/api/share", good, "Bearer pulse-secret").status, 401);
  EXPECT_EQ(call("GET", "/api/share").status, 405);

  for (const char* id : {"NoSuchShare000", "a.b", "%2e%2e", "a%2Fb", "x'--", ""}) {
    const Response missing = call("GET", std::string("/api/share/") + id);
    EXPECT_EQ(missing.status, 404) << id;
  }
  EXPECT_EQ(call("GET", "/api/share/" + std::string(65, 'a')).status, 404);
  EXPECT_EQ(call("PUT", "/api/share/abc").status, 405);
  EXPECT_EQ(call("GET", "/api/nothing").status, 404);

  // Without a configured token shares cannot be made or revoked, but links still open.
  const std::string id = create_share(good);
  make_service({"pulse-secret", std::nullopt, std::nullopt, ""});
  EXPECT_EQ(call("POST", "/api/share", good, "Bearer share-secret").status, 404);
  EXPECT_EQ(call("DELETE", "/api/share/" + id, "", "Bearer share-secret").status, 404);
  EXPECT_EQ(call("GET", "/api/share/" + id).status, 200);
}

TEST_P(ServiceApi, VersionManifestIsTheGivenFile) {
  const Response manifest = call("GET", "/version.json");
  EXPECT_EQ(manifest.status, 200);
  EXPECT_EQ(*manifest.body, R"({"version":"0.2.0"})");
  EXPECT_EQ(*manifest.header("Content-Type"), "application/json");
  EXPECT_EQ(*manifest.header("Access-Control-Allow-Origin"), "*");
  // A new release is announced by replacing the file; no restart.
  std::ofstream(dir_ / "version.json") << R"({"version":"0.3.0"})";
  EXPECT_EQ(*call("GET", "/version.json").body, R"({"version":"0.3.0"})");
  EXPECT_EQ(call("POST", "/version.json").status, 405);

  // Without one it is missing, even when the page folder has a file of that name.
  std::ofstream(dir_ / "web" / "version.json") << R"({"version":"9.9.9"})";
  make_service({"pulse-secret", "share-secret", std::nullopt, ""});
  EXPECT_EQ(call("GET", "/version.json").status, 404);
}

// A caller reads why any API call failed from one shape, whichever endpoint refused it.
TEST_P(ServiceApi, EveryApiFailureSaysWhyInOneShape) {
  const struct {
    std::string method, target, body, authorization;
    int status;
  } cases[] = {
      {"GET", "/api/nothing-here", "", "", 404},
      {"PUT", "/api/pulse", "", "", 405},
      {"POST", "/api/pulse", "{}", "", 400},
      {"GET", "/api/pulse?days=1", "", "Bearer wrong", 401},
      {"GET", "/api/pulse?days=0", "", "Bearer pulse-secret", 400},
      {"POST", "/api/share", "[]", "Bearer share-secret", 400},
      {"GET", "/api/share/unknown", "", "", 404},
      {"POST", "/version.json", "", "", 405},
  };
  for (const auto& c : cases) {
    const Response response = call(c.method, c.target, c.body, c.authorization);
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.target;
    ASSERT_TRUE(response.body) << c.target;
    const Json body = Json::parse(*response.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << c.target << ": " << *response.body;
    EXPECT_FALSE(body.value("reason", "").empty()) << c.target << ": " << *response.body;
  }
}

TEST_P(ServiceApi, HostsAndTargets) {
  const auto with_host = [&](std::string host, std::string target = "/") {
    return routes_->answer(Request{"GET", std::move(target), std::move(host), "", "", ""}).status;
  };
  EXPECT_EQ(with_host("fennel.test"), 200);
  EXPECT_EQ(with_host("FENNEL.test"), 200);
  EXPECT_EQ(with_host("127.0.0.1:8080"), 200);
  EXPECT_EQ(with_host("localhost"), 200);
  EXPECT_EQ(with_host("[::1]:80"), 200);
  EXPECT_EQ(with_host("attacker.example"), 421);
  EXPECT_EQ(with_host("fennel.test.attacker.example"), 421);
  EXPECT_EQ(with_host(""), 200);  // HTTP/1.0 may send none; a browser always does
  EXPECT_EQ(with_host("fennel.test", "/%zz"), 400);
  EXPECT_EQ(with_host("fennel.test", "/a%00b"), 400);
  // The whole value is a host and a port, not just what comes before the first colon.
  for (const char* bad : {"localhost:@evil.example", "localhost:80:80", "127.0.0.1:8o",
                          "localhost:", "localhost:99999", "[::1", "[::1]x", "fennel.test/x",
                          "user@fennel.test", "fennel test"}) {
    EXPECT_EQ(with_host(bad), 400) << bad;
  }
  // An absolute-form target names the host in place of the Host field.
  const struct {
    std::string target;
    int status;
  } absolute[] = {
      {"http://fennel.test/", 200},      {"HTTPS://FENNEL.test/version.json?x=1", 200},
      {"http://fennel.test", 200},       {"http://attacker.example/", 421},
      {"http://user@fennel.test/", 400}, {"http://localhost:@evil.example/", 400},
      {"ftp://fennel.test/", 400},
  };
  for (const auto& c : absolute)
    EXPECT_EQ(with_host("attacker.example", c.target), c.status) << c.target;
}

TEST_P(ServiceApi, ShareLinksComeFromTheOriginElseTheHost) {
  const std::string body = R"({"title":"t","fountain":"f","sidecar":{}})";
  const auto create = [&](std::string host, std::string target = "/api/share") {
    return routes_->answer(
        Request{"POST", std::move(target), std::move(host), "Bearer share-secret", "", body});
  };
  // With an origin set, the Host plays no part in the link.
  const Response configured = create("127.0.0.1:9999");
  ASSERT_EQ(configured.status, 201);
  EXPECT_TRUE(Json::parse(*configured.body)["url"].get<std::string>().starts_with(
      "https://fennel.test/s/"));

  make_service({"pulse-secret", "share-secret", std::nullopt, ""});
  const Response from_host = create("localhost:8080");
  ASSERT_EQ(from_host.status, 201);
  EXPECT_TRUE(Json::parse(*from_host.body)["url"].get<std::string>().starts_with(
      "http://localhost:8080/s/"));
  const Response from_target = create("", "http://127.0.0.1:8081/api/share");
  ASSERT_EQ(from_target.status, 201);
  EXPECT_TRUE(Json::parse(*from_target.body)["url"].get<std::string>().starts_with(
      "http://127.0.0.1:8081/s/"));
  // An HTTP/1.0 request without a Host has nothing to make a link from.
  EXPECT_EQ(create("").status, 400);
}

INSTANTIATE_TEST_SUITE_P(Storage, ServiceApi, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& test) { return test.param; });

}  // namespace
}  // namespace fennel::service
