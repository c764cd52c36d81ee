// Packs the page's build output for the desktop executable: every file Brotli-compressed, with
// the CSP digests of each HTML file's inline scripts, into one pack (see write_asset_pack) that
// the executable carries with .incbin.
// Usage: fennel_pack_assets <web dir> <fallback dir> <out pack> <out depfile> <cache dir>
//
// The fallback folder stands in when the page has not been built yet, so a native-only build
// still gives a window that loads and answers the self-test.
//
// A rebuild of the page rewrites every file in it, mostly with the same bytes. So the pack is
// written only when its bytes change (the build then assembles and links nothing), compressed
// files are kept in the cache folder by content, and the depfile names every file and folder
// read, so a file added, removed or changed packs again without the build listing the page.

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fennel/assets.h"
#include "fennel/site.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + path.string());
  return out.str();
}

// Replaces `path` whole: a stopped build leaves the old file or the new one, never a part.
void write_file(const fs::path& path, const std::string& bytes) {
  const fs::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + partial.string());
  }
  fs::rename(partial, path);
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

BrotliEncoderMode mode_for(const std::string& extension) {
  if (extension == ".woff2" || extension == ".ttf" || extension == ".otf") return BROTLI_MODE_FONT;
  if (extension == ".html" || extension == ".js" || extension == ".mjs" || extension == ".css" ||
      extension == ".json" || extension == ".svg" || extension == ".webmanifest" ||
      extension == ".dic" || extension == ".aff" || extension == ".copyright") {
    return BROTLI_MODE_TEXT;
  }
  return BROTLI_MODE_GENERIC;
}

std::string compress(const std::string& bytes, BrotliEncoderMode mode) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// Compression at the highest quality is nearly all of a pack's time; a file whose bytes were
// packed before is taken from the cache. Entries this pack did not use are removed after it.
class CompressionCache {
 public:
  explicit CompressionCache(fs::path folder) : folder_(std::move(folder)) {
    fs::create_directories(folder_);
  }

  std::string compressed(const std::string& bytes, BrotliEncoderMode mode) {
    std::string tag = fennel::site::entity_tag(bytes);  // quoted, file-name safe
    const fs::path entry = folder_ / (tag.substr(1, tag.size() - 2) + "." + std::to_string(mode));
    used_.insert(entry.filename().string());
    std::error_code error;
    if (fs::is_regular_file(entry, error)) return read_file(entry);
    std::string packed = compress(bytes, mode);
    write_file(entry, packed);
    return packed;
  }

  void remove_unused() const {
    for (const auto& entry : fs::directory_iterator(folder_)) {
      if (!used_.contains(entry.path().filename().string())) fs::remove(entry.path());
    }
  }

 private:
  fs::path folder_;
  std::set<std::string> used_;
};

// Site path -> file, sorted so the pack is the same on every build. `read` gains every folder
// walked, for the depfile.
std::map<std::string, fs::path> collect(const fs::path& root, std::vector<fs::path>& read) {
  std::map<std::string, fs::path> files;
  std::error_code error;
  if (!fs::is_directory(root, error)) {
    // The build notices the folder appearing by its parent changing.
    read.push_back(fs::absolute(root).parent_path());
    return files;
  }
  read.push_back(fs::absolute(root));
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory()) read.push_back(fs::absolute(entry.path()));
    if (!entry.is_regular_file()) continue;
    files.emplace("/" + fs::relative(entry.path(), root).generic_string(), entry.path());
  }
  return files;
}

std::string depfile_path(const fs::path& path) {
  std::string out;
  for (const char c : path.string()) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::cerr << "usage: fennel_pack_assets <web dir> <fallback dir> <out pack> <out depfile> "
                 "<cache dir>\n";
    return 2;
  }
  try {
    const fs::path out_pack = fs::absolute(argv[3]);
    std::vector<fs::path> read;
    std::map<std::string, fs::path> files = collect(argv[1], read);
    if (!files.contains("/index.html")) {
      for (const auto& [path, file] : collect(argv[2], read)) files.emplace(path, file);
    }

    CompressionCache cache(argv[5]);
    std::vector<fennel::PackedAsset> packed;
    std::size_t compressed_size = 0;
    for (const auto& [path, file] : files) {
      const std::string bytes = read_file(file);
      read.push_back(fs::absolute(file));
      const std::string extension = lower(file.extension().string());
      fennel::PackedAsset& asset = packed.emplace_back(
          fennel::PackedAsset{path, cache.compressed(bytes, mode_for(extension)), {}});
      if (extension == ".html") asset.digests = fennel::site::inline_script_digests(bytes);
      compressed_size += asset.compressed.size();
    }
    cache.remove_unused();

    const std::string pack = fennel::write_asset_pack(packed);
    if (pack.size() > 0xffffffffu) throw std::runtime_error("the page is too large to pack");
    std::error_code error;
    const bool unchanged = fs::is_regular_file(out_pack, error) && read_file(out_pack) == pack;
    if (!unchanged) write_file(out_pack, pack);

    std::string depfile = depfile_path(out_pack) + ":";
    for (const fs::path& path : read) depfile += " \\\n  " + depfile_path(path);
    write_file(argv[4], depfile + "\n");

    std::cerr << "fennel_pack_assets: " << files.size() << " files, " << compressed_size
              << " bytes compressed" << (unchanged ? ", unchanged" : "") << "\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "fennel_pack_assets: " << error.what() << "\n";
    return 1;
  }
}
