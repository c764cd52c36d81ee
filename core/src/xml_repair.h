// Reading past damage in an XML file the way a forgiving reader does.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace fennel {

// pugixml's strings end at a NUL byte, so one in the text is replaced (by U+FFFD) before
// parsing and the rest of its text is not lost.
std::string without_nul(std::string_view text);

// Mends the fault pugixml stopped at the way a forgiving reader reads past it, and
// says whether it did: a "<" that starts no markup is dropped; a closing tag of an
// element that is not open is dropped; a closing tag of one that is open, with others
// still open inside it, gets the innermost of those closed first (one per pass, so
// the next pass finds the next). Anything else stops the reading where it broke.
bool mend(std::string& text, const pugi::xml_document& xml, const pugi::xml_parse_result& fault);

}  // namespace fennel
