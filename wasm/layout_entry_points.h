// The layout module's entry points, each declared once: its result, its name (after
// "fennel_layout_") and its parameters. The bindings declare the functions from this list,
// the WebAssembly link exports exactly these names (layout_module.cmake reads them from
// here), and the native build writes the page's TypeScript interface of the module from
// it, so a name changed here fails the build on whichever side was not changed with it.
//
// Pointers are addresses in the module's memory; text is NUL-terminated UTF-8. Every
// answer that is a pointer is a block from malloc: a 32-bit little-endian byte count
// followed by that many bytes (JSON text, or the PDF file), which the caller frees.
#pragma once

// clang-format off
#define FENNEL_LAYOUT_ENTRY_POINTS(X)                                                       \
  X(std::uint8_t*, create, (const char* fonts, std::uint32_t fonts_size))                  \
  X(void, destroy, (fennel::Handle* engine))                                                \
  X(std::uint8_t*, layout, (fennel::Handle* engine, const char* elements, const char* options)) \
  X(std::uint8_t*, paginate, (fennel::Handle* engine, const char* elements, const char* options)) \
  X(std::uint8_t*, lock_pages, (fennel::Handle* engine, const char* elements, const char* options)) \
  X(std::uint8_t*, pdf, (fennel::Handle* engine, const char* elements, const char* options)) \
  X(std::uint8_t*, missing_scripts, (fennel::Handle* engine))                               \
  X(std::uint8_t*, fonts_wanted, (fennel::Handle* engine))                                  \
  X(void, add_font, (fennel::Handle* engine, const char* name, const char* bytes,           \
                     std::uint32_t size))
// clang-format on
