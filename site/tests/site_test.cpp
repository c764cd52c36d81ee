/*
 * Tests the site module's pure helpers: how a request path becomes the file names to try and
 * whether the page shell may answer a miss, the media type and Cache-Control header chosen for a
 * name, the inline script bodies found in HTML, and the Content-Security-Policy and entity tag
 * built from them. Each test walks a table of cases and streams the input into any failure, so the
 * failing row is named in the output.
 */
#include "fennel/site.h"

#include <gtest/gtest.h>

namespace fennel::site {
namespace {

// The table pins down lookup's rules. A path is tried as given, then with ".html", then as a
// folder's index.html. The root and the empty path go straight to index.html. A repeated leading
// slash and a trailing slash are dropped. The shell index.html is added last, with fallback true,
// only for page addresses, never under the assets, icons, fonts or api prefixes or for the worker
// script. Any dotfile segment, "." or ".." segment, or backslash yields no names at all.
TEST(Lookup, CandidatesAndWhereTheShellStandsIn) {
  const struct {
    std::string_view path;
    std::vector<std::string> names;
    // True when the final name is the shell, served in place of a page that does not exist.
    bool fallback;
  } cases[] = {
      {"/", {"index.html"}, false},
      {"", {"index.html"}, false},
      {"/pulse", {"pulse", "pulse.html", "pulse/index.html", "index.html"}, true},
      {"//docs/", {"docs", "docs.html", "docs/index.html", "index.html"}, true},
      {"/s/AbC_9-x", {"s/AbC_9-x", "s/AbC_9-x.html", "s/AbC_9-x/index.html", "index.html"}, true},
      // Not a share link, but still a page address: the home screen shows.
      {"/s/a.b", {"s/a.b", "s/a.b.html", "s/a.b/index.html", "index.html"}, true},
      // A missing script, icon, font or worker is a miss, never the page shell.
      {"/assets/index-x.js",
       {"assets/index-x.js", "assets/index-x.js.html", "assets/index-x.js/index.html"},
       false},
      {"/icons/none", {"icons/none", "icons/none.html", "icons/none/index.html"}, false},
      {"/fonts/a.woff2",
       {"fonts/a.woff2", "fonts/a.woff2.html", "fonts/a.woff2/index.html"},
       false},
      {"/sw.js", {"sw.js", "sw.js.html", "sw.js/index.html"}, false},
      {"/api/nothing", {"api/nothing", "api/nothing.html", "api/nothing/index.html"}, false},
      // Never served at all.
      {"/.env", {}, false},
      {"/assets/.vite/manifest.json", {}, false},
      {"/../secret", {}, false},
      {"/a/./b", {}, false},
      {"/a\\..\\b", {}, false},
  };
  for (const auto& c : cases) {
    // Each row is checked on both fields so a wrong candidate list and a wrong fallback are
    // reported separately.
    const Lookup found = lookup(c.path);
    EXPECT_EQ(found.names, c.names) << c.path;
    EXPECT_EQ(found.fallback, c.fallback) << c.path;
  }
}

// Only files under assets/ get the year-long immutable header; the worker script, fonts and icons
// outside assets/, and every other name get "no-cache" so clients revalidate. The type follows the
// extension case-insensitively (ICON.PNG), and a leading slash does not matter. A name with no
// extension falls back to application/octet-stream, and a dot in a folder name (dir.v2) is not
// taken as one.
TEST(MediaTypeAndCaching, ByName) {
  const struct {
    std::string_view name;
    std::string_view type;
    std::string_view cache;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8", "no-cache"},
      {"/assets/index-4f2a.js", "text/javascript; charset=utf-8",
       "public, max-age=31536000, immutable"},
      {"assets/index-4f2a.css", "text/css; charset=utf-8", "public, max-age=31536000, immutable"},
      {"assets/layout-9c.wasm", "application/wasm", "public, max-age=31536000, immutable"},
      {"assets/NotoSansTamil-Regular-1a.ttf", "font/ttf", "public, max-age=31536000, immutable"},
      {"/sw.js", "text/javascript; charset=utf-8", "no-cache"},
      {"manifest.webmanifest", "application/manifest+json", "no-cache"},
      {"version.json", "application/json", "no-cache"},
      {"fonts/courier-prime.woff2", "font/woff2", "no-cache"},
      {"icons/icon-192.png", "image/png", "no-cache"},
      {"icons/icon.svg", "image/svg+xml", "no-cache"},
      {"ICON.PNG", "image/png", "no-cache"},
      {"README", "application/octet-stream", "no-cache"},
      {"dir.v2/README", "application/octet-stream", "no-cache"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(media_type(c.name), c.type) << c.name;
    EXPECT_EQ(cache_control(c.name), c.cache) << c.name;
  }
}

// Only script elements without a src attribute count: tag names match in any case, a closing tag
// may carry trailing space, and a ">" inside a quoted attribute does not end the tag. A data-src
// attribute is not src, and "<scripts>" is not a script. Scripts inside an HTML comment are
// skipped, an unterminated script yields nothing, and an empty body is kept as "".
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
      {"<!-- <script>old()</script> --><script>new()</script>", {"new()"}},
      {"<noscript>no</noscript><p>none</p>", {}},
      {"<script>unterminated", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inline_scripts(c.html), c.scripts) << c.html;
  }
}

// A digest is a single-quoted 'sha256-…' source token ready for the policy. The policy places the
// digests after 'wasm-unsafe-eval', space-separated and in the order given, and adds the service
// origin to connect-src. With an empty origin and no digests, both parts drop out without leaving
// stray spaces.
TEST(Policy, DigestsAndDirectives) {
  // Checked with: printf '%s' '<script body>' | openssl dgst -sha256 -binary | base64
  EXPECT_EQ(script_digest("document.documentElement.dataset.t=\"x\""),
            "'sha256-rvKRtQP2jAgrcl5OzzNUt2xNDh+/KqmQKrwZpJh+iik='");
  EXPECT_EQ(script_digest(""), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  // The src script is skipped, so the digests line up with the inline bodies in document order.
  const std::vector<std::string> digests =
      inline_script_digests("<script>a</script><script src=x></script><script>b</script>");
  ASSERT_EQ(digests.size(), 2u);
  EXPECT_EQ(digests[0], script_digest("a"));
  EXPECT_EQ(content_security_policy("https://service.test", digests),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' " + digests[0] + " " +
                digests[1] +
                "; style-src 'self' 'unsafe-inline'; connect-src 'self' https://service.test; "
                "img-src 'self' data:; frame-ancestors 'none'; base-uri 'none'");
  EXPECT_EQ(content_security_policy("", {}),
            "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
            "'unsafe-inline'; connect-src 'self'; img-src 'self' data:; frame-ancestors 'none'; "
            "base-uri 'none'");
}

// The tag depends only on the bytes, and 26 characters with its two quotes leaves 24 between them.
// The search starts at position 1, past the opening quote, and checks that none of '/', '+' or '='
// appears.
TEST(Policy, EntityTagsFollowTheBytes) {
  const std::string tag = entity_tag("shell one");
  EXPECT_EQ(tag, entity_tag("shell one"));
  EXPECT_NE(tag, entity_tag("shell two"));
  ASSERT_EQ(tag.size(), 26u);
  EXPECT_EQ(tag.front(), '"');
  EXPECT_EQ(tag.back(), '"');
  EXPECT_EQ(tag.find_first_of("/+=", 1), std::string::npos);
}

}  // namespace
}  // namespace fennel::site
