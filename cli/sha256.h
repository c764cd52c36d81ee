// SHA-256 and base64, for the inline-script digests of the content security policy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fennel::cli {

std::array<std::uint8_t, 32> sha256(std::string_view data);
std::string base64(std::string_view bytes);

}  // namespace fennel::cli
