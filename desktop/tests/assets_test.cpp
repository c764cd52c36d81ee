#include "fennel/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

namespace fennel {
namespace {

std::string compress(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

// A table like the generated one, built from plain texts.
class TestTable {
 public:
  TestTable(std::initializer_list<std::pair<std::string, std::string>> files,
            std::vector<InlineScriptDigest> digests = {})
      : digests_(std::move(digests)) {
    for (const auto& [path, text] : files) {
      paths_.push_back(path);
      blobs_.push_back(compress(text));
    }
    for (std::size_t i = 0; i < paths_.size(); ++i) {
      assets_.push_back(
          {paths_[i], reinterpret_cast<const unsigned char*>(blobs_[i].data()), blobs_[i].size()});
    }
  }
  AssetTable table() const { return {assets_, digests_}; }
  std::vector<EmbeddedAsset>& assets() { return assets_; }

 private:
  std::deque<std::string> paths_;
  std::deque<std::string> blobs_;
  std::vector<EmbeddedAsset> assets_;
  std::vector<InlineScriptDigest> digests_;
};

constexpr std::string_view kOrigin = "https://fennel.app";

TEST(ServeAsset, LookupOrderAndSinglePageFallback) {
  const TestTable files({{"/index.html", "home"},
                         {"/pulse.html", "dashboard"},
                         {"/guide.html", "guide page"},
                         {"/guide/index.html", "guide folder"},
                         {"/docs/index.html", "docs folder"},
                         {"/assets/index-4f2a.js", "script"},
                         {"/sw.js", "worker"}});
  const struct {
    std::string_view request;
    std::string_view name;
    std::string_view body;
  } cases[] = {
      {"/", "index.html", "home"},
      {"", "index.html", "home"},
      {"/index.html", "index.html", "home"},
      {"/pulse", "pulse.html", "dashboard"},
      {"/pulse.html", "pulse.html", "dashboard"},
      {"/guide", "guide.html", "guide page"},  // ".html" is tried before "/index.html"
      {"/docs", "docs/index.html", "docs folder"},
      {"/assets/index-4f2a.js", "assets/index-4f2a.js", "script"},
      {"sw.js", "sw.js", "worker"},
      {"/s/AbC_12-x", "index.html", "home"},  // a share link
      {"/no/such/file.png", "index.html", "home"},
      {"/../index.html", "index.html", "home"},
  };
  for (const auto& c : cases) {
    std::ostringstream log;
    const auto served = serve_asset(files.table(), c.request, kOrigin, log);
    ASSERT_TRUE(served) << c.request;
    EXPECT_EQ(served->name, c.name) << c.request;
    EXPECT_EQ(served->body, c.body) << c.request;
  }

  std::ostringstream log;
  serve_asset(files.table(), "/s/AbC_12-x", kOrigin, log);
  EXPECT_EQ(log.str(), "asset `s/AbC_12-x` not found; fallback to index.html\n");
}

TEST(ServeAsset, FailsWithoutIndexOrOnACorruptEntry) {
  std::ostringstream log;
  const TestTable no_index({{"/pulse.html", "dashboard"}});
  EXPECT_FALSE(serve_asset(no_index.table(), "/s/x", kOrigin, log));
  EXPECT_TRUE(serve_asset(no_index.table(), "/pulse", kOrigin, log));

  TestTable corrupt({{"/index.html", "home page text long enough to matter"}});
  corrupt.assets()[0].size -= 3;  // truncated stream
  EXPECT_FALSE(serve_asset(corrupt.table(), "/", kOrigin, log));
  EXPECT_FALSE(decompress_brotli(std::span<const unsigned char>()));
}

TEST(ServeAsset, HtmlCarriesThePolicyWithItsOwnDigests) {
  const TestTable files({{"/index.html", "<script>a</script>"},
                         {"/pulse.html", "<script>b</script>"},
                         {"/app.js", "x"}},
                        {{"/index.html", "'sha256-AAA='"},
                         {"/pulse.html", "'sha256-BBB='"},
                         {"/index.html", "'sha256-CCC='"}});
  std::ostringstream log;
  EXPECT_EQ(serve_asset(files.table(), "/", kOrigin, log)->content_security_policy,
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' 'sha256-AAA=' "
            "'sha256-CCC='; style-src 'self' 'unsafe-inline'; connect-src 'self' "
            "https://fennel.app; img-src 'self' data:");
  const std::string pulse =
      serve_asset(files.table(), "/pulse", kOrigin, log)->content_security_policy;
  EXPECT_NE(pulse.find("'wasm-unsafe-eval' 'sha256-BBB='; "), std::string::npos) << pulse;
  EXPECT_EQ(pulse.find("AAA"), std::string::npos);
  EXPECT_EQ(serve_asset(files.table(), "/app.js", kOrigin, log)->content_security_policy, "");
}

TEST(ContentType, ByExtension) {
  const struct {
    std::string_view name;
    std::string_view type;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index-4f2a.js", "text/javascript; charset=utf-8"},
      {"assets/index-4f2a.css", "text/css; charset=utf-8"},
      {"assets/layout-9c.wasm", "application/wasm"},
      {"manifest.webmanifest", "application/manifest+json"},
      {"version.json", "application/json"},
      {"fonts/courier-prime.woff2", "font/woff2"},
      {"assets/NotoSansTamil-Regular-1a.ttf", "font/ttf"},
      {"icons/icon-192.png", "image/png"},
      {"icons/icon.svg", "image/svg+xml"},
      {"ICON.PNG", "image/png"},
      {"README", "application/octet-stream"},
      {"dir.v2/README", "application/octet-stream"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(content_type_for(c.name), c.type) << c.name;
  }
}

TEST(InlineScripts, FindsExactlyTheInlineBodies) {
  const struct {
    std::string_view html;
    std::vector<std::string> scripts;
  } cases[] = {
      {"<head><script>\n  var a = 1;\n</script></head>", {"\n  var a = 1;\n"}},
      {R"(<script type="module" crossorigin src="/assets/index-1.js"></script>)", {}},
      {R"(<SCRIPT Type=module>go()</Script >)", {"go()"}},
      {R"(<script data-src="x">one()</script><script src=y.js></script><script>two()</script>)",
       {"one()", "two()"}},
      {R"(<script title="a > b">t()</script>)", {"t()"}},
      {"<scripts>not a script</scripts><script></script>", {""}},
      {"<noscript>no</noscript><p>none</p>", {}},
      {"<script>unterminated", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
  }
}

}  // namespace
}  // namespace fennel
