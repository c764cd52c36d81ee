// `fennel share INPUT --service URL`: sends a script to the online service and prints the link
// that opens it.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace fennel::cli {

struct ShareOptions {
  std::string input;
  std::string service;               // "https://example.org"
  std::optional<std::string> token;  // else FENNEL_SHARE_TOKEN
};

// The share object of a script: {"title","fountain","sidecar"}.
std::string share_body(const std::string& title, const std::string& fountain,
                       const std::string& sidecar_json);

int run_share(const ShareOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fennel::cli
