#pragma once

// The start-up script the host places into every document before the page's own scripts.

#include <string>
#include <string_view>

namespace fennel {

struct BridgeConfig {
  std::string_view platform;
  std::string_view version;
  std::string_view service_origin;
};

// Names of the page-to-host message channels the start-up script posts to.
inline constexpr std::string_view kShellCallChannel = "shell_call";
inline constexpr std::string_view kWindowTitleChannel = "window_title";

// Defines window.__FENNEL_SHELL__ and installs the title sync.
std::string bridge_script(const BridgeConfig& config);

}  // namespace fennel
