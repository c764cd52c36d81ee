// The core module's operation table, declared once from each facility's operations
// (operations/*.cpp, each one's declaration beside the code that answers it), and the
// reply envelope. Values cross in the JSON shapes of json_shapes.h, the same the command
// line writes, so the page and the native build agree byte for byte.

#include "core_operations.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_args.h"
#include "fennel/result.h"

namespace fennel {

CoreArgs::CoreArgs(std::string_view lines, const std::vector<CoreParameter>& declared)
    : declared_(declared) {
  const auto take_line = [&lines] {
    const std::size_t end = lines.find('\n');
    const std::string_view line = lines.substr(0, end);
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    return line;
  };
  while (!lines.empty()) {
    const std::string_view name = take_line();
    values_.emplace_back(name, take_line());
  }
}

std::string CoreArgs::text(const char* name) const {
  Json value = parse(name);
  return value.is_string() ? value.get<std::string>() : std::string();
}

std::optional<std::string> CoreArgs::optional_text(const char* name) const {
  Json value = parse(name);
  if (!value.is_string()) return std::nullopt;
  return value.get<std::string>();
}

long long CoreArgs::number(const char* name) const {
  Json value = parse(name);
  return value.is_number_integer() ? value.get<long long>() : -1;
}

std::string_view CoreArgs::json(const char* name) const {
  if (std::none_of(declared_.begin(), declared_.end(),
                   [name](const CoreParameter& p) { return p.name == name; })) {
    undeclared_ = name;
  }
  for (const auto& [key, value] : values_) {
    if (key == name && !value.empty()) return value;
  }
  return "null";
}

const std::vector<CoreOperation>& core_operations() {
  static const std::vector<CoreOperation> table = [] {
    std::vector<CoreOperation> all;
    for (std::vector<CoreOperation> facility :
         {fountain_operations(), exchange_operations(), library_operations(), pulse_operations(),
          model_operations(), revision_operations(), typing_operations(), analysis_operations(),
          spelling_operations()}) {
      std::move(facility.begin(), facility.end(), std::back_inserter(all));
    }
    return all;
  }();
  return table;
}

namespace {

// The operation's value as JSON text, or what the page got wrong in calling it.
Result<std::string> run_operation(std::string_view operation, std::string_view args) {
  const std::vector<CoreOperation>& table = core_operations();
  auto it = std::find_if(table.begin(), table.end(),
                         [operation](const CoreOperation& op) { return op.name == operation; });
  if (it == table.end()) return Failure{"no operation " + std::string(operation)};
  CoreArgs parsed(args, it->parameters);
  std::string value = it->run(parsed);
  if (!parsed.undeclared().empty()) {
    return Failure{std::string(operation) + " reads the undeclared parameter " +
                   parsed.undeclared()};
  }
  return value;
}

}  // namespace

std::string core_reply(std::string_view operation, std::string_view args) {
  const Result<std::string> result = run_operation(operation, args);
  JsonWriter reply;
  reply.begin_object().member("ok", result.ok());
  if (result) {
    reply.key("value").json(*result);
  } else {
    reply.member("error", result.error());
  }
  return reply.end_object().take();
}

}  // namespace fennel
