#include "http.h"

#include <gtest/gtest.h>

#include "sha256.h"

namespace fennel::cli {
namespace {

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

TEST(Digest, KnownVectors) {
  EXPECT_EQ(hex(sha256("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first padding block.
  EXPECT_EQ(hex(sha256("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex(sha256(std::string(1000, 'a'))),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
  EXPECT_EQ(base64(""), "");
  EXPECT_EQ(base64("f"), "Zg==");
  EXPECT_EQ(base64("fo"), "Zm8=");
  EXPECT_EQ(base64("foo"), "Zm9v");
  EXPECT_EQ(base64("\xff\xfe\xfd\xfc"), "//79/A==");
}

TEST(Http, InlineScriptDigests) {
  const std::string html =
      "<!doctype html><head><!-- <script>old()</script> -->"
      "<script>document.documentElement.dataset.t=\"x\"</script>"
      "<script type=\"module\" src=\"/assets/app.js\"></script>"
      "<SCRIPT data-x='a>b'></SCRIPT><scripty>no</scripty></head>";
  const auto digests = inline_script_digests(html);
  ASSERT_EQ(digests.size(), 2u);
  // Checked with: printf '%s' '<script body>' | openssl dgst -sha256 -binary | base64
  EXPECT_EQ(digests[0], "'sha256-rvKRtQP2jAgrcl5OzzNUt2xNDh+/KqmQKrwZpJh+iik='");
  EXPECT_EQ(digests[1], "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");

  EXPECT_EQ(content_security_policy("<p>", "https://service.test"),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
            "'unsafe-inline'; connect-src 'self' https://service.test; img-src 'self' data:");
}

TEST(Http, RequestPath) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"/", "/"},
      {"/s/abc?theme=night#x", "/s/abc"},
      {"/a%20b/%E0%AE%B5", "/a b/வ"},
      {"/%2e%2e/etc", "/../etc"},
      {"/%2", std::nullopt},
      {"/%zz", std::nullopt},
      {"/a%00b", std::nullopt},
      {"http://example.com/", std::nullopt},
      {"*", std::nullopt},
  };
  for (const auto& [target, path] : cases) EXPECT_EQ(request_path(target), path) << target;
}

TEST(Http, RequestHead) {
  const auto request =
      parse_request_head("GET /x HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nX-A:  b \r\n");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->target, "/x");
  ASSERT_TRUE(request->header("host"));
  EXPECT_EQ(*request->header("host"), "127.0.0.1:8080");
  EXPECT_EQ(*request->header("x-a"), "b");
  EXPECT_FALSE(parse_request_head("GET /x"));
  EXPECT_FALSE(parse_request_head("GET /x FTP/1.0"));
  EXPECT_FALSE(parse_request_head("GET /x HTTP/1.1\r\nno colon"));
}

TEST(Http, LoopbackHosts) {
  for (const char* host : {"127.0.0.1", "127.0.0.1:8080", "localhost:5", "LOCALHOST",
                           "app.localhost", "[::1]:8080", "[::1]"}) {
    EXPECT_TRUE(is_loopback_host(host)) << host;
  }
  for (const char* host :
       {"evil.com", "127.0.0.1.evil.com", "localhost.evil.com:80", "[::2]", "10.0.0.1", ""}) {
    EXPECT_FALSE(is_loopback_host(host)) << host;
  }
}

}  // namespace
}  // namespace fennel::cli
