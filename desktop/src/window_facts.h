#pragma once

// The window's fixed facts: what the host opens its window with and the self-test checks it
// against.

#include <string_view>

namespace fennel {

// The window's fixed facts, which the self-test checks it against.
inline constexpr std::string_view kPlatform = "linux";
inline constexpr const char* kInitialWindowTitle = "fennel";
inline constexpr int kWindowWidth = 1100;
inline constexpr int kWindowHeight = 760;
inline constexpr int kMinWindowWidth = 720;
inline constexpr int kMinWindowHeight = 480;

}  // namespace fennel
