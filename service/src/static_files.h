#pragma once

// The page's built files, served by the site policy. Each file is read once and kept in memory
// with its validator and policy until the file on disk changes.

#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "exchange.h"

namespace fennel::service {

class StaticFiles {
 public:
  // `root` must be canonical.
  StaticFiles(std::filesystem::path root, std::string service_origin);

  // A GET or HEAD of a decoded path.
  Response answer(const Request& request, std::string_view path);

 private:
  struct File {
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::shared_ptr<const std::string> bytes;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string entity_tag;
  };
  std::shared_ptr<const File> find(const std::string& name);
  std::shared_ptr<const File> load(const std::string& name, const std::filesystem::path& file,
                                   std::filesystem::file_time_type modified, std::uintmax_t size);

  std::filesystem::path root_;
  std::string root_prefix_;
  std::string service_origin_;
  std::shared_mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const File>> files_;
};

}  // namespace fennel::service
