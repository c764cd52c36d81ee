// The operations of the core module, each declared once: its name, its named parameters
// and its result, with the TypeScript type the page sees for each. The module dispatches
// on this table, and the native build writes the page's facade types from it, so a name
// or a type changed here changes on both sides of the boundary at once.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace fennel {

class CoreArgs;

struct CoreParameter {
  std::string_view name;
  std::string_view type;  // TypeScript
};

struct CoreOperation {
  std::string_view name;
  std::vector<CoreParameter> parameters;
  std::string_view result;  // TypeScript
  // The result as JSON text.
  std::function<std::string(const CoreArgs&)> run;
};

const std::vector<CoreOperation>& core_operations();

// {"ok":true,"value":...}, or {"ok":false,"error":"..."} for a call the page got wrong.
// `args` holds one line with each parameter's name and one with its value as JSON text.
std::string core_reply(std::string_view operation, std::string_view args);

}  // namespace fennel
