// The core module's one entry point. The page calls an operation by name with its named
// arguments (see core_operations.h) and gets back {"ok":true,"value":...} (or
// {"ok":false,"error":"..."} for a call the page got wrong). Both texts are NUL-terminated
// UTF-8 in buffers from malloc; the caller frees the reply.

#include <cstdlib>
#include <cstring>
#include <string>

#include "core_operations.h"

extern "C" {

char* fennel_core_call(const char* op, const char* args) {
  std::string text = fennel::core_reply(op != nullptr ? op : "", args != nullptr ? args : "");
  char* out = static_cast<char*>(std::malloc(text.size() + 1));
  if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
  return out;
}

}  // extern "C"
