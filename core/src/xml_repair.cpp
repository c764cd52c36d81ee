#include "xml_repair.h"

#include <algorithm>
#include <vector>

namespace fennel {

std::string without_nul(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\0') {
      out += "\uFFFD";
    } else {
      out += c;
    }
  }
  return out;
}

bool mend(std::string& text, const pugi::xml_document& xml, const pugi::xml_parse_result& fault) {
  const auto at = static_cast<std::size_t>(fault.offset);
  if (fault.status == pugi::status_unrecognized_tag) {
    if (at == 0 || at > text.size() || text[at - 1] != '<') return false;
    text.erase(at - 1, 1);
    return true;
  }
  if (fault.status != pugi::status_end_element_mismatch) return false;
  // At the end of the text the open elements are simply left open.
  if (at < 2 || at >= text.size() || text.compare(at - 2, 2, "</") != 0) return false;
  const std::size_t name_end = std::min(text.find_first_of("> \t\r\n", at), text.size());
  const std::string_view name = std::string_view(text).substr(at, name_end - at);
  // Every open element is on the path of last children from the top, and every
  // element on that path above an open one is open.
  std::vector<pugi::xml_node> path;
  for (pugi::xml_node node = xml.last_child(); node && node.type() == pugi::node_element;
       node = node.last_child()) {
    path.push_back(node);
  }
  std::size_t match = path.size();
  for (std::size_t i = path.size(); i-- > 0;) {
    if (name == path[i].name()) {
      match = i;
      break;
    }
  }
  if (match == path.size()) {
    const std::size_t gt = text.find('>', at);
    text.erase(at - 2, gt == std::string::npos ? std::string::npos : gt - at + 3);
    return true;
  }
  if (match + 1 >= path.size()) return false;
  text.insert(at - 2, "</" + std::string(path[match + 1].name()) + ">");
  return true;
}

}  // namespace fennel
