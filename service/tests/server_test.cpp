// `fennel serve` over real sockets: the page's files with their caching rules, the limits every
// client is held to, and the endpoints end to end, on SQLite and on a shared PostgreSQL.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "postgres_cluster.h"
#include "serve_process.h"

namespace fennel::service::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

constexpr std::string_view kShell =
    "<!doctype html><script>document.documentElement.dataset.t=\"x\"</script><div id=root>";
const std::string kPulse =
    R"({"theme":"board","mode":"auto","layout":"rail","platform":"web","version":"0.1.21"})";

void write_file(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

class Serve : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "fennel-serve-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const fs::path web = dir_ / "web";
    write_file(web / "index.html", kShell);
    write_file(web / "pulse.html", "<!doctype html><title>pulse</title>");
    write_file(web / "sw.js", "self.addEventListener('fetch', () => {});");
    write_file(web / "assets" / "index-Ab12Cd34.js", "export {}");
    write_file(web / "assets" / "core-Zz99.wasm", std::string("\0asm\1\0\0\0", 8));
    write_file(web / "icons" / "icon.svg", "<svg/>");
    write_file(web / "manifest.webmanifest", "{}");
    write_file(web / ".env", "SECRET=1");
    write_file(dir_ / "secret.txt", "secret");
    fs::create_symlink(dir_ / "secret.txt", web / "leak.txt");
    write_file(dir_ / "version.json", R"({"version":"0.2.0"})");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<ServeProcess> start(std::vector<std::string> extra = {},
                                      std::vector<std::string> environment = {}) {
    std::vector<std::string> args{"--root", (dir_ / "web").string(), "--data",
                                  (dir_ / "data").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return std::make_unique<ServeProcess>(std::move(args), std::move(environment));
  }

  fs::path dir_;
};

TEST_F(Serve, PageFilesWithTheirCachingRules) {
  const auto server = start({"--version-manifest", (dir_ / "version.json").string()});
  const int port = server->port();

  const Reply shell = request(port, "GET", "/");
  EXPECT_EQ(shell.status, 200);
  EXPECT_EQ(shell.body, kShell);
  EXPECT_EQ(shell.header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(shell.header("Cache-Control"), "no-cache");
  EXPECT_FALSE(shell.header("Date").empty());
  const std::string policy = shell.header("Content-Security-Policy");
  EXPECT_NE(policy.find("'sha256-rvKRtQP2jAgrcl5OzzNUt2xNDh+/KqmQKrwZpJh+iik='"), std::string::npos)
      << policy;
  EXPECT_NE(policy.find("frame-ancestors 'none'; base-uri 'none'"), std::string::npos) << policy;
  const std::string tag = shell.header("ETag");
  ASSERT_FALSE(tag.empty());
  const Reply again = request(port, "GET", "/", {"If-None-Match: " + tag});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(again.body, "");
  EXPECT_EQ(request(port, "GET", "/", {"If-None-Match: \"other\""}).status, 200);

  const struct {
    std::string path;
    int status;
    std::string type;
    std::string cache;
  } cases[] = {
      {"/assets/index-Ab12Cd34.js", 200, "text/javascript; charset=utf-8",
       "public, max-age=31536000, immutable"},
      {"/assets/core-Zz99.wasm", 200, "application/wasm", "public, max-age=31536000, immutable"},
      {"/sw.js", 200, "text/javascript; charset=utf-8", "no-cache"},
      {"/icons/icon.svg", 200, "image/svg+xml", "no-cache"},
      {"/manifest.webmanifest", 200, "application/manifest+json", "no-cache"},
      {"/pulse", 200, "text/html; charset=utf-8", "no-cache"},
      {"/s/AbC_9-x", 200, "text/html; charset=utf-8", "no-cache"},
      {"/version.json", 200, "application/json", "no-store"},
      {"/assets/index-00000000.js", 404, "text/plain; charset=utf-8", "no-store"},
      {"/icons/icon-1.png", 404, "text/plain; charset=utf-8", "no-store"},
      {"/sw2.js", 404, "text/plain; charset=utf-8", "no-store"},
      {"/.env", 404, "text/plain; charset=utf-8", "no-store"},
      {"/%2eenv", 404, "text/plain; charset=utf-8", "no-store"},
      {"/../secret.txt", 404, "text/plain; charset=utf-8", "no-store"},
      {"/assets/..%2f..%2fsecret.txt", 404, "text/plain; charset=utf-8", "no-store"},
  };
  for (const auto& c : cases) {
    const Reply reply = request(port, "GET", c.path);
    EXPECT_EQ(reply.status, c.status) << c.path;
    EXPECT_EQ(reply.header("Content-Type"), c.type) << c.path;
    EXPECT_EQ(reply.header("Cache-Control"), c.cache) << c.path;
    EXPECT_EQ(reply.body.find("secret"), std::string::npos) << c.path;
  }
  EXPECT_EQ(request(port, "GET", "/assets/core-Zz99.wasm").body, std::string("\0asm\1\0\0\0", 8));
  EXPECT_EQ(request(port, "GET", "/s/AbC_9-x").body, kShell);
  // A link out of the folder is no file of the page: the address shows the page instead.
  EXPECT_EQ(request(port, "GET", "/leak.txt").body, kShell);

  const Reply head = request(port, "HEAD", "/");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("Content-Length"), std::to_string(kShell.size()));
  EXPECT_EQ(request(port, "POST", "/").status, 405);

  // A rebuilt page is served at once, with a new validator.
  write_file(dir_ / "web" / "index.html", "<!doctype html><p>rebuilt, and longer than before");
  const Reply rebuilt = request(port, "GET", "/", {"If-None-Match: " + tag});
  EXPECT_EQ(rebuilt.status, 200);
  EXPECT_EQ(rebuilt.body, "<!doctype html><p>rebuilt, and longer than before");
}

TEST_F(Serve, RequestsOutsideTheLimitsAreRefused) {
  const auto server = start();
  const int port = server->port();
  const auto first = [&](const std::string& bytes) {
    const auto all = replies(round_trip(port, bytes));
    return all.empty() ? 0 : all.front().status;
  };
  const struct {
    std::string what;
    std::string bytes;
    int status;
  } cases[] = {
      {"unknown version", "GET / HTTP/9.9\r\nHost: 127.0.0.1\r\n\r\n", 505},
      {"HTTP/2 text", "GET / HTTP/2.0\r\nHost: 127.0.0.1\r\n\r\n", 505},
      {"no Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: 127.0.0.1\r\n\r\n", 400},
      {"HTTP/1.0 needs none", "GET / HTTP/1.0\r\n\r\n", 200},
      {"foreign Host", "GET / HTTP/1.1\r\nHost: attacker.example\r\n\r\n", 421},
      {"garbage", "HELLO\r\n\r\n", 400},
      {"huge head",
       "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Fill: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"pulse over 4 KiB",
       "POST /api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4097\r\n\r\n" +
           std::string(4097, ' '),
       413},
      {"pulse announcing a huge body",
       "POST /api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99999999999\r\n\r\n", 413},
      {"chunked pulse over 4 KiB",
       "POST /api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n"
       "1001\r\n" +
           std::string(4097, ' ') + "\r\n0\r\n\r\n",
       413},
      {"a body where none belongs",
       "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello", 413},
  };
  for (const auto& c : cases) EXPECT_EQ(first(c.bytes), c.status) << c.what;

  // Keep-alive: several requests on one connection, each answered in turn.
  const auto all = replies(
      round_trip(port,
                 "GET /sw.js HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                 "POST /api/pulse HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                 "Content-Length: " +
                     std::to_string(kPulse.size()) + "\r\n\r\n" + kPulse +
                     "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].status, 200);
  EXPECT_EQ(all[1].status, 204);
  EXPECT_EQ(all[2].status, 200);
  EXPECT_EQ(all[2].body, kShell);
}

TEST_F(Serve, SlowClientsDoNotHoldUpOthers) {
  const auto server = start();
  std::vector<int> slow;
  for (int i = 0; i < 300; ++i) {
    const int fd = connect_to(server->port());
    ASSERT_GE(fd, 0);
    const std::string part = "GET / HTTP/1.1\r\nHost: 127.0";
    ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
    slow.push_back(fd);
  }
  for (int i = 0; i < 20; ++i) EXPECT_EQ(request(server->port(), "GET", "/").status, 200);
  // The slow ones are still served when they finish.
  const std::string rest = ".0.1\r\nConnection: close\r\n\r\n";
  ::send(slow.front(), rest.data(), rest.size(), MSG_NOSIGNAL);
  char buffer[12] = {};
  EXPECT_EQ(::recv(slow.front(), buffer, sizeof buffer, MSG_WAITALL), 12);
  EXPECT_EQ(std::string(buffer, 12), "HTTP/1.1 200");
  for (const int fd : slow) ::close(fd);
}

TEST_F(Serve, EndpointsWithTheirTokens) {
  const auto server = start({}, {"PULSE_TOKEN=pulse-secret", "SHARE_TOKEN=share-secret"});
  const int port = server->port();
  EXPECT_EQ(request(port, "GET", "/version.json").status, 404);
  EXPECT_EQ(request(port, "POST", "/api/pulse", {"Content-Type: application/json"}, kPulse).status,
            204);
  const Reply preflight = request(port, "OPTIONS", "/api/pulse",
                                  {"Origin: fennel://app", "Access-Control-Request-Method: POST"});
  EXPECT_EQ(preflight.status, 204);
  EXPECT_EQ(preflight.header("Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(request(port, "GET", "/api/pulse?days=7").status, 401);
  const Reply summary =
      request(port, "GET", "/api/pulse?days=7", {"Authorization: Bearer pulse-secret"});
  EXPECT_EQ(summary.status, 200);
  EXPECT_EQ(summary.header("Cache-Control"), "no-store");
  EXPECT_EQ(Json::parse(summary.body)["pings"], 1);

  const Reply created = request(port, "POST", "/api/share", {"Authorization: Bearer share-secret"},
                                R"({"title":"T","fountain":"F","sidecar":{}})");
  ASSERT_EQ(created.status, 201) << created.body;
  const Json answer = Json::parse(created.body);
  EXPECT_EQ(answer["url"], "http://127.0.0.1/s/" + answer["id"].get<std::string>());
  EXPECT_EQ(request(port, "GET", "/api/share/" + answer["id"].get<std::string>()).status, 200);
  const std::string big =
      R"({"title":"T","fountain":")" + std::string(1024 * 1024, 'x') + R"(","sidecar":{}})";
  EXPECT_EQ(request(port, "POST", "/api/share", {"Authorization: Bearer share-secret"}, big).status,
            413);
}

struct CommandRun {
  int status = -1;
  std::string out;
  std::string err;
};

CommandRun run_command(const fs::path& dir, const std::string& args, const std::string& env = "") {
  const std::string command = env + " " + FENNEL_BINARY + " " + args + " >" +
                              (dir / "out.txt").string() + " 2>" + (dir / "err.txt").string();
  const int status = std::system(command.c_str());
  const auto read = [](const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(dir / "out.txt"),
          read(dir / "err.txt")};
}

TEST_F(Serve, ShareCommandPrintsALinkThatOpensTheScript) {
  const auto server = start({}, {"SHARE_TOKEN=share-secret"});
  write_file(dir_ / "bus.fountain",
             "Title: Night Bus\n\nINT. BUS - NIGHT\n\nRavi looks out.\n\nRAVI\nஎங்கே?\n");
  const std::string input = (dir_ / "bus.fountain").string();

  const CommandRun shared = run_command(
      dir_, "share " + input + " --service " + server->base() + "/ --token share-secret");
  ASSERT_EQ(shared.status, 0) << shared.err;
  ASSERT_TRUE(shared.out.starts_with(server->base() + "/s/")) << shared.out;
  ASSERT_TRUE(shared.out.ends_with("\n"));
  const std::string id =
      shared.out.substr(server->base().size() + 3, shared.out.size() - server->base().size() - 4);
  const Reply fetched = request(server->port(), "GET", "/api/share/" + id);
  ASSERT_EQ(fetched.status, 200);
  const Json share = Json::parse(fetched.body);
  EXPECT_EQ(share["title"], "Night Bus");
  const std::string fountain = share["fountain"];
  EXPECT_NE(fountain.find("INT. BUS - NIGHT"), std::string::npos) << fountain;
  EXPECT_NE(fountain.find("\nஎங்கே?"), std::string::npos) << fountain;
  EXPECT_EQ(fountain.find("Title:"), std::string::npos) << fountain;
  EXPECT_TRUE(share["sidecar"].is_object());

  EXPECT_EQ(run_command(dir_, "share " + input + " --service " + server->base(),
                        "FENNEL_SHARE_TOKEN=share-secret")
                .status,
            0);

  const struct {
    std::string args;
    std::string env;
    std::string message;
  } failures[] = {
      {"share " + input + " --service " + server->base() + " --token wrong", "", "refused"},
      {"share " + input + " --service " + server->base(), "FENNEL_SHARE_TOKEN=", "token"},
      {"share no-such.fountain --service " + server->base() + " --token t", "", "cannot read"},
      {"share " + input + " --service ftp://x --token t", "", "--service"},
      {"share " + input + " --service http://127.0.0.1:1 --token t", "", "cannot reach"},
  };
  for (const auto& f : failures) {
    const CommandRun failed = run_command(dir_, f.args, f.env);
    EXPECT_EQ(failed.status, 1) << f.args;
    EXPECT_NE(failed.err.find(f.message), std::string::npos) << failed.err;
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
    EXPECT_EQ(failed.out, "");
  }
}

// Two services behind one load balancer keep one state.
TEST_F(Serve, TwoProcessesShareOnePostgresql) {
  const std::string database = new_postgres_database();
  const std::vector<std::string> tokens{"PULSE_TOKEN=pulse-secret", "SHARE_TOKEN=share-secret"};
  const auto a = start({"--database", database}, tokens);
  const auto b = start({"--database", database}, tokens);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(request(a->port(), "POST", "/api/pulse", {}, kPulse).status, 204);
  }
  EXPECT_EQ(request(b->port(), "POST", "/api/pulse", {}, kPulse).status, 204);
  for (const auto* server : {a.get(), b.get()}) {
    const Reply summary =
        request(server->port(), "GET", "/api/pulse?days=1", {"Authorization: Bearer pulse-secret"});
    ASSERT_EQ(summary.status, 200);
    EXPECT_EQ(Json::parse(summary.body)["pings"], 4);
    EXPECT_EQ(Json::parse(summary.body)["totals"]["theme:board"], 4);
  }

  const Reply created =
      request(a->port(), "POST", "/api/share", {"Authorization: Bearer share-secret"},
              R"({"title":"T","fountain":"F","sidecar":{"version":1,"lang":{}}})");
  ASSERT_EQ(created.status, 201);
  const std::string id = Json::parse(created.body)["id"];
  const Reply fetched = request(b->port(), "GET", "/api/share/" + id);
  EXPECT_EQ(fetched.status, 200);
  EXPECT_EQ(Json::parse(fetched.body)["title"], "T");
  EXPECT_EQ(request(b->port(), "DELETE", "/api/share/" + id, {"Authorization: Bearer share-secret"})
                .status,
            204);
  EXPECT_EQ(request(a->port(), "GET", "/api/share/" + id).status, 410);
}

TEST_F(Serve, StartingNeedsSoundSettings) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--listen", "0.0.0.0"}, "needs --origin"},
      {{"--origin", "fennel.app"}, "--origin wants an origin"},
      {{"--database", "mysql://x"}, "postgresql://"},
      {{"--database", "postgresql://postgres@127.0.0.1:1/none"}, "cannot connect to PostgreSQL"},
      {{"--version-manifest", "/no/such/file.json"}, "no version manifest"},
  };
  for (const auto& c : cases) {
    std::string command = std::string(FENNEL_BINARY) + " serve --port 0 --root " +
                          (dir_ / "web").string() + " --data " + (dir_ / "data").string();
    for (const auto& arg : c.args) command += " '" + arg + "'";
    command += " 2>" + (dir_ / "err.txt").string() + " >/dev/null";
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0) << command;
    std::ifstream in(dir_ / "err.txt");
    std::string line, rest;
    std::getline(in, line);
    EXPECT_NE(line.find(c.message), std::string::npos) << line;
    EXPECT_FALSE(std::getline(in, rest)) << "more than one line: " << rest;
  }
}

}  // namespace
}  // namespace fennel::service::testing
