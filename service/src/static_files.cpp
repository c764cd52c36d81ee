#include "static_files.h"

#include <fstream>
#include <sstream>

#include "fennel/site.h"

namespace fennel::service {

namespace fs = std::filesystem;

StaticFiles::StaticFiles(fs::path root, std::string service_origin)
    : root_(std::move(root)),
      root_prefix_(root_.string() + "/"),
      service_origin_(std::move(service_origin)) {}

std::shared_ptr<const StaticFiles::File> StaticFiles::find(const std::string& name) {
  const fs::path file = root_ / name;
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (error || !fs::is_regular_file(status)) return nullptr;
  const auto modified = fs::last_write_time(file, error);
  if (error) return nullptr;
  const auto size = fs::file_size(file, error);
  if (error) return nullptr;
  {
    std::shared_lock lock(mutex_);
    const auto it = files_.find(name);
    if (it != files_.end() && it->second->modified == modified && it->second->size == size) {
      return it->second;
    }
  }
  return load(name, file, modified, size);
}

std::shared_ptr<const StaticFiles::File> StaticFiles::load(const std::string& name,
                                                           const fs::path& file,
                                                           fs::file_time_type modified,
                                                           std::uintmax_t size) {
  std::error_code error;
  // A symbolic link may point anywhere; only files whose real place is inside the root are served.
  const fs::path real = fs::canonical(file, error);
  if (error || real.string().compare(0, root_prefix_.size(), root_prefix_) != 0) return nullptr;
  std::ifstream in(real, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) return nullptr;

  auto entry = std::make_shared<File>();
  entry->modified = modified;
  entry->size = size;
  entry->bytes = std::make_shared<const std::string>(text.str());
  entry->entity_tag = site::entity_tag(*entry->bytes);
  const std::string_view type = site::media_type(name);
  entry->headers = {{"Content-Type", std::string(type)},
                    {"Cache-Control", std::string(site::cache_control(name))},
                    {"ETag", entry->entity_tag}};
  if (type.starts_with("text/html")) {
    entry->headers.emplace_back(
        "Content-Security-Policy",
        site::content_security_policy(service_origin_, site::inline_script_digests(*entry->bytes)));
  }
  std::unique_lock lock(mutex_);
  files_[name] = entry;
  return entry;
}

namespace {

// Whether an If-None-Match list names `tag` (or is "*").
bool matches(std::string_view list, std::string_view tag) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? "" : list.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == "*" || item == tag) return true;
  }
  return false;
}

}  // namespace

Response StaticFiles::answer(const Request& request, std::string_view path) {
  if (request.method != "GET" && request.method != "HEAD") {
    Response response = text_response(405);
    response.headers.emplace_back("Allow", "GET, HEAD");
    return response;
  }
  for (const std::string& name : site::lookup(path).names) {
    const auto file = find(name);
    if (file == nullptr) continue;
    Response response;
    response.headers = file->headers;
    if (!request.if_none_match.empty() && matches(request.if_none_match, file->entity_tag)) {
      response.status = 304;
      return response;
    }
    response.body = file->bytes;
    return response;
  }
  return text_response(404);
}

}  // namespace fennel::service
