// `fennel serve` against unlucky and hostile clients and a store that stops answering: early
// answers that reach clients still sending, HTTP framing and hosts, the page served while the
// store hangs, and the log an operator reads.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <thread>

#include "postgres_cluster.h"
#include "serve_process.h"

namespace fennel::service::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kShell = "<!doctype html><div id=root>";
const std::string kPulse =
    R"({"theme":"board","mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})";

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string post(const std::string& path, const std::string& body,
                 const std::string& extra_headers = "") {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
         extra_headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string chunked(const std::string& body) {
  std::ostringstream out;
  out << std::hex << body.size() << "\r\n" << body << "\r\n0\r\n\r\n";
  return out.str();
}

std::string share_body(const std::string& fountain) {
  return Json{{"title", "T"}, {"fountain", fountain}, {"sidecar", Json::object()}}.dump();
}

class Resilience : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fennel-resilience-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    write_file(dir_ / "web" / "index.html", kShell);
    write_file(dir_ / "web" / "sw.js", "self.addEventListener('fetch', () => {});");
    write_file(dir_ / "version.json", R"({"version":"0.2.0"})");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<ServeProcess> start(std::vector<std::string> extra = {},
                                      std::vector<std::string> environment = {},
                                      std::string log = "") {
    std::vector<std::string> args{"--root",
                                  (dir_ / "web").string(),
                                  "--data",
                                  (dir_ / "data").string(),
                                  "--version-manifest",
                                  (dir_ / "version.json").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ServeProcess>(std::move(args), std::move(environment), std::move(log));
  }

  fs::path dir_;
};

int first_status(const std::string& response) {
  const auto all = replies(response);
  return all.empty() ? 0 : all.front().status;
}

TEST_F(Resilience, EarlyAnswersReachClientsThatSendTheWholeBodyFirst) {
  const auto server = start({}, {"SHARE_TOKEN=share-secret", "FENNEL_TEST_LINGER_MS=1000"});
  const int port = server->port();
  const struct {
    std::string what;
    std::string bytes;
    int status;
  } cases[] = {
      {"a 2 MB pulse", post("/api/pulse", std::string(2'000'000, ' ')), 413},
      {"a 1.1 MB share",
       post("/api/share", share_body(std::string(1'100'000, 'x')),
            "Authorization: Bearer share-secret\r\n"),
       413},
      {"a 2 MB chunked pulse",
       "POST /api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n" +
           chunked(std::string(2'000'000, ' ')),
       413},
      {"a gzip-coded body",
       "POST /api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: gzip\r\n\r\n" +
           std::string(1'000'000, 'z'),
       400},
      {"a malformed head and a body",
       "POST /api/pulse HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n" + std::string(1'000'000, 'z'), 400},
  };
  for (const auto& c : cases) {
    for (int round = 0; round < 5; ++round) {
      const Exchange exchange = send_all_then_read(port, c.bytes);
      EXPECT_TRUE(exchange.sent_all) << c.what;
      EXPECT_EQ(first_status(exchange.response), c.status) << c.what;
      EXPECT_EQ(replies(exchange.response).size(), 1u) << c.what;
    }
  }

  // Bounded: a client that never stops is cut off after a few MiB…
  const int flood = connect_to(port);
  limit_waits(flood, 10);
  const std::string head =
      "POST /api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1000000000\r\n\r\n";
  ::send(flood, head.data(), head.size(), MSG_NOSIGNAL);
  const std::string block(64 * 1024, 'x');
  std::size_t flooded = 0;
  while (flooded < 256u * 1024 * 1024) {
    const ssize_t n = ::send(flood, block.data(), block.size(), MSG_NOSIGNAL);
    if (n <= 0) break;
    flooded += static_cast<std::size_t>(n);
  }
  ::close(flood);
  EXPECT_LT(flooded, 64u * 1024 * 1024);

  // …and one that stops sending is let go when the lingering time is up.
  const int idle = connect_to(port);
  limit_waits(idle, 8);
  ::send(idle, head.data(), head.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(idle, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, n);
  EXPECT_EQ(n, 0) << "the connection was not closed";
  EXPECT_EQ(first_status(answer), 413);
  ::close(idle);
}

TEST_F(Resilience, FramingHostsAndTargets) {
  const auto server = start({}, {"SHARE_TOKEN=share-secret"});
  const int port = server->port();
  const std::string next = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  const std::string pulse_head = "POST /api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  const std::string length = "Content-Length: " + std::to_string(kPulse.size()) + "\r\n";
  const struct {
    std::string what;
    std::string bytes;
    int status;
    std::size_t answers;  // a refused request ends the connection: what follows is not read
  } cases[] = {
      {"chunked", pulse_head + "Transfer-Encoding: Chunked\r\n\r\n" + chunked(kPulse), 204, 2},
      {"gzip", pulse_head + "Transfer-Encoding: gzip\r\n" + length + "\r\n" + kPulse, 400, 1},
      {"identity", pulse_head + "Transfer-Encoding: identity\r\n" + length + "\r\n" + kPulse, 400,
       1},
      {"gzip, chunked", pulse_head + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked(kPulse),
       400, 1},
      {"chunked beside a length",
       pulse_head + "Transfer-Encoding: chunked\r\n" + length + "\r\n" + chunked(kPulse), 400, 1},
      {"chunked twice",
       pulse_head + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n" +
           chunked(kPulse),
       400, 1},
      {"a coding in HTTP/1.0",
       "POST /api/pulse HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(kPulse), 400, 1},
      {"absolute-form", "GET http://127.0.0.1/sw.js HTTP/1.1\r\nHost: elsewhere.example\r\n\r\n",
       200, 2},
      {"absolute-form pulse",
       "POST HTTP://localhost:8080/api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\n" + length + "\r\n" +
           kPulse,
       204, 2},
      {"absolute-form to a foreign host",
       "GET http://attacker.example/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 421, 2},
      {"absolute-form with a user", "GET http://u@127.0.0.1/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
       400, 1},
      {"a user part in Host", "GET / HTTP/1.1\r\nHost: localhost:@evil.example\r\n\r\n", 400, 1},
      {"a port that is no number", "GET / HTTP/1.1\r\nHost: 127.0.0.1:http\r\n\r\n", 400, 1},
      {"a path in Host", "GET / HTTP/1.1\r\nHost: 127.0.0.1/x\r\n\r\n", 400, 1},
  };
  for (const auto& c : cases) {
    const auto all = replies(round_trip(port, c.bytes + next));
    ASSERT_FALSE(all.empty()) << c.what;
    EXPECT_EQ(all.front().status, c.status) << c.what;
    EXPECT_EQ(all.size(), c.answers) << c.what;
  }

  // A client that asks is told to send its body, or given the final answer at once.
  const int fd = connect_to(port);
  limit_waits(fd, 5);
  const std::string head =
      pulse_head + "Expect: 100-continue\r\nConnection: close\r\n" + length + "\r\n";
  ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
  char interim[25] = {};
  EXPECT_EQ(::recv(fd, interim, sizeof interim, MSG_WAITALL), 25);
  EXPECT_EQ(std::string(interim, 25), "HTTP/1.1 100 Continue\r\n\r\n");
  ::send(fd, kPulse.data(), kPulse.size(), MSG_NOSIGNAL);
  std::string rest;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) rest.append(buffer, n);
  ::close(fd);
  EXPECT_EQ(first_status(rest), 204);
  const auto refused = replies(
      round_trip(port, pulse_head + "Expect: 100-continue\r\nContent-Length: 5000\r\n\r\n"));
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused.front().status, 413);

  // Without --origin a share link names the Host it was asked through, and an HTTP/1.0 request
  // without one gets no link at all.
  const std::string share = share_body("F");
  const auto linked = replies(round_trip(
      port, "POST /api/share HTTP/1.1\r\nHost: localhost:" + std::to_string(port) +
                "\r\nAuthorization: Bearer share-secret\r\nConnection: close\r\nContent-Length: " +
                std::to_string(share.size()) + "\r\n\r\n" + share));
  ASSERT_EQ(linked.size(), 1u);
  ASSERT_EQ(linked.front().status, 201);
  EXPECT_TRUE(Json::parse(linked.front().body)["url"].get<std::string>().starts_with(
      "http://localhost:" + std::to_string(port) + "/s/"));
  const auto hostless = replies(round_trip(
      port, "POST /api/share HTTP/1.0\r\nAuthorization: Bearer share-secret\r\nContent-Length: " +
                std::to_string(share.size()) + "\r\n\r\n" + share));
  ASSERT_EQ(hostless.size(), 1u);
  EXPECT_EQ(hostless.front().status, 400);
  EXPECT_EQ(hostless.front().body.find("http:///"), std::string::npos);
}

TEST_F(Resilience, OverTheConnectionCapTheAnswerIsLikeAnyOther) {
  const auto server = start({}, {"FENNEL_TEST_CONNECTIONS=2"});
  const int held[] = {connect_to(server->port()), connect_to(server->port())};
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both accepted
  const auto busy = replies(round_trip(server->port(), ""));
  ASSERT_EQ(busy.size(), 1u);
  EXPECT_EQ(busy.front().status, 503);
  EXPECT_EQ(busy.front().header("X-Content-Type-Options"), "nosniff");
  for (const int fd : held) ::close(fd);
}

struct Timed {
  int status = 0;
  std::string body;
  double seconds = 0;
};

Timed timed_request(int port, const std::string& method, const std::string& target,
                    const std::vector<std::string>& headers = {}, const std::string& body = "") {
  const auto start = Clock::now();
  const Reply reply = request(port, method, target, headers, body);
  return {reply.status, reply.body, seconds_since(start)};
}

// With every storage thread stuck on a store that does not answer, the page, the manifest and
// the preflight are served at once, and each storage request gets a 503 by its deadline.
void expect_page_served_while_store_hangs(int port, double deadline,
                                          const std::vector<std::string>& stuck_targets) {
  std::vector<std::future<Timed>> stuck;
  for (int i = 0; i < 4; ++i) {
    for (const std::string& target : stuck_targets) {
      stuck.push_back(std::async(std::launch::async, [port, target] {
        if (target == "/api/pulse") return timed_request(port, "POST", target, {}, kPulse);
        if (target == "/api/share") {
          return timed_request(port, "POST", target, {"Authorization: Bearer share-secret"},
                               share_body("F"));
        }
        return timed_request(port, "GET", target);
      }));
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const struct {
    std::string method;
    std::string target;
    int status;
  } served[] = {{"GET", "/index.html", 200},
                {"GET", "/", 200},
                {"GET", "/version.json", 200},
                {"OPTIONS", "/api/pulse", 204}};
  for (const auto& s : served) {
    const Timed answer = timed_request(port, s.method, s.target);
    EXPECT_EQ(answer.status, s.status) << s.target;
    // Not a measure of speed: far below the deadline shows it did not wait for the store.
    EXPECT_LT(answer.seconds, deadline / 2) << s.target;
  }
  for (auto& future : stuck) {
    const Timed answer = future.get();
    EXPECT_EQ(answer.status, 503);
    EXPECT_EQ(answer.body, R"({"reason":"storage unavailable"})");
    EXPECT_LT(answer.seconds, deadline + 1.5);
  }
}

TEST_F(Resilience, ASqliteFileLockedElsewhereLeavesThePageServed) {
  const std::string log = (dir_ / "serve.log").string();
  auto server =
      start({}, {"SHARE_TOKEN=share-secret", "FENNEL_TEST_STORAGE_DEADLINE_MS=2000"}, log);
  const int port = server->port();
  ASSERT_EQ(request(port, "POST", "/api/pulse", {}, kPulse).status, 204);

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "data" / "fennel.sqlite3").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  expect_page_served_while_store_hangs(port, 2.0, {"/api/pulse", "/api/share"});
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);

  // Once the lock is gone the store is used again.
  EXPECT_EQ(request(port, "POST", "/api/pulse", {}, kPulse).status, 204);
  EXPECT_EQ(
      request(port, "POST", "/api/share", {"Authorization: Bearer share-secret"}, share_body("F"))
          .status,
      201);
  server.reset();
  const std::string text = read_file(log);
  EXPECT_TRUE(std::regex_search(
      text,
      std::regex(R"(\] storage failed: (sqlite: database is locked|no answer within 2000 ms)\n)")))
      << text;
}

TEST_F(Resilience, AStoppedPostgresqlLeavesThePageServed) {
  const std::string database = new_postgres_database();
  auto server = start({"--database", database},
                      {"SHARE_TOKEN=share-secret", "FENNEL_TEST_STORAGE_DEADLINE_MS=2000"});
  const int port = server->port();
  const Reply created =
      request(port, "POST", "/api/share", {"Authorization: Bearer share-secret"}, share_body("F"));
  ASSERT_EQ(created.status, 201);
  const std::string id = Json::parse(created.body)["id"];

  struct Resume {
    ~Resume() { pause_postgres(false); }
  } resume;
  pause_postgres(true);
  expect_page_served_while_store_hangs(port, 2.0, {"/api/pulse", "/api/share/" + id});
  pause_postgres(false);

  // The lost connections are opened again.
  Reply fetched;
  for (int attempt = 0; attempt < 3 && fetched.status != 200; ++attempt) {
    fetched = request(port, "GET", "/api/share/" + id);
  }
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(request(port, "POST", "/api/pulse", {}, kPulse).status, 204);
}

// The deployment guide's nginx configuration (the proxy lines of its TLS example, the upstream
// block of its several-instance example), on loopback in front of two instances.
TEST_F(Resilience, BehindTheDeployedNginxOversizedPostsLeaveThePageUp) {
  if (!fs::exists("/usr/sbin/nginx")) GTEST_SKIP() << "nginx is not installed";
  std::istringstream guide(read_file(fs::path(FENNEL_SOURCE_DIR) / "docs" / "deploy.md"));
  std::string proxy_lines, body_size, keepalive;
  for (std::string line; std::getline(guide, line);) {
    line.erase(0, line.find_first_not_of(' '));
    if (line.starts_with("proxy_") && !line.starts_with("proxy_pass")) proxy_lines += line + "\n";
    if (line.starts_with("client_max_body_size")) body_size = line;
    if (line.starts_with("keepalive ")) keepalive = line;
  }
  ASSERT_NE(proxy_lines.find("proxy_set_header Host $host;"), std::string::npos) << proxy_lines;
  ASSERT_FALSE(body_size.empty());
  ASSERT_FALSE(keepalive.empty());

  const auto a = start({}, {"SHARE_TOKEN=share-secret"});
  const auto b = start({}, {"SHARE_TOKEN=share-secret"});
  const int port = free_port();
  const fs::path conf = dir_ / "nginx.conf";
  const std::string work = dir_.string();
  write_file(conf,
             std::string(::geteuid() == 0 ? "user root;\n" : "") +
                 "daemon off;\nworker_processes 1;\npid " + work + "/nginx.pid;\n" + "error_log " +
                 work + "/nginx-error.log;\n" +
                 "events { worker_connections 256; }\nhttp {\n  access_log off;\n" +
                 "  client_body_temp_path " + work + "/body;\n  proxy_temp_path " + work +
                 "/proxy;\n  fastcgi_temp_path " + work + "/fastcgi;\n  uwsgi_temp_path " + work +
                 "/uwsgi;\n  scgi_temp_path " + work + "/scgi;\n" +
                 "  upstream fennel {\n    server 127.0.0.1:" + std::to_string(a->port()) +
                 ";\n    server 127.0.0.1:" + std::to_string(b->port()) + ";\n    " + keepalive +
                 "\n  }\n  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n    " +
                 body_size + "\n    location / {\n      proxy_pass http://fennel;\n" + proxy_lines +
                 "    }\n  }\n}\n");
  const pid_t nginx = ::fork();
  if (nginx == 0) {
    ::execl("/usr/sbin/nginx", "nginx", "-p", work.c_str(), "-c", conf.c_str(), nullptr);
    ::_exit(127);
  }
  struct Stop {
    pid_t pid;
    ~Stop() {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  } stop{nginx};
  // nginx takes a client's half-close for an abort, so these clients do not half-close.
  const std::string page = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  bool up = false;
  for (int attempt = 0; attempt < 50 && !up; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    up = first_status(send_all_then_read(port, page).response) == 200;
  }
  ASSERT_TRUE(up) << read_file(dir_ / "nginx-error.log");

  const std::string oversized[] = {
      post("/api/pulse", std::string(2'000'000, ' '), "Connection: close\r\n"),
      post("/api/share", share_body(std::string(1'100'000, 'x')),
           "Authorization: Bearer share-secret\r\nConnection: close\r\n"),
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 4; ++i) {
      const Exchange exchange = send_all_then_read(port, oversized[i % 2]);
      EXPECT_EQ(first_status(exchange.response), 413) << "round " << round << ", post " << i;
    }
    for (int i = 0; i < 24; ++i) {
      EXPECT_EQ(first_status(send_all_then_read(port, page).response), 200)
          << "round " << round << ", page " << i;
    }
  }
}

TEST_F(Resilience, OneLogLinePerRequestAndNoSecretInIt) {
  const std::string log = (dir_ / "serve.log").string();
  auto server = start({}, {"SHARE_TOKEN=share-secret", "PULSE_TOKEN=pulse-secret"}, log);
  const int port = server->port();
  EXPECT_EQ(request(port, "GET", "/index.html?token=query-secret").status, 200);
  const Reply created =
      request(port, "POST", "/api/share?key=query-secret", {"Authorization: Bearer share-secret"},
              share_body("the share's own words"));
  ASSERT_EQ(created.status, 201);
  const std::string id = Json::parse(created.body)["id"];
  EXPECT_EQ(request(port, "GET", "/api/share/" + id).status, 200);
  EXPECT_EQ(
      request(port, "GET", "/api/pulse?days=1", {"Authorization: Bearer pulse-secret"}).status,
      200);
  EXPECT_EQ(
      request(port, "GET", "/api/pulse?days=1", {"Authorization: Bearer wrong-secret"}).status,
      401);
  EXPECT_EQ(first_status(round_trip(port, "HELLO\r\n\r\n")), 400);
  EXPECT_EQ(first_status(round_trip(
                port, "GET http://user:userinfo-secret@127.0.0.1/sw.js HTTP/1.1\r\n\r\n")),
            400);
  server.reset();

  std::istringstream lines(read_file(log));
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 7u) << read_file(log);
  const std::regex form(
      R"re(^127\.0\.0\.1 - - \[\d{2}/[A-Z][a-z]{2}/\d{4}:\d{2}:\d{2}:\d{2} \+0000\] )re"
      R"re("(-|[A-Z]+ /\S* HTTP/1\.[01])" \d{3} \d+ \d+\.\d$)re");
  for (const std::string& line : all) EXPECT_TRUE(std::regex_match(line, form)) << line;
  const std::string expected[] = {
      R"("GET /index.html HTTP/1.1" 200 )",
      R"("POST /api/share HTTP/1.1" 201 )",
      "\"GET /api/share/" + id + " HTTP/1.1\" 200 ",
      R"("GET /api/pulse HTTP/1.1" 200 )",
      R"("GET /api/pulse HTTP/1.1" 401 )",
      R"("-" 400 )",
      R"("GET /sw.js HTTP/1.1" 400 )",
  };
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_NE(all[i].find(expected[i]), std::string::npos) << all[i];
  }
  EXPECT_NE(all[0].find(" 200 " + std::to_string(kShell.size()) + " "), std::string::npos)
      << all[0];
  for (const char* secret : {"share-secret", "pulse-secret", "wrong-secret", "query-secret",
                             "userinfo-secret", "share's own words", "Bearer"}) {
    EXPECT_EQ(read_file(log).find(secret), std::string::npos) << secret;
  }

  // --quiet writes no request lines.
  server = start({"--quiet"}, {}, log);
  EXPECT_EQ(request(server->port(), "GET", "/").status, 200);
  server.reset();
  EXPECT_EQ(read_file(log), "");
}

}  // namespace
}  // namespace fennel::service::testing
