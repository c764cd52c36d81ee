# Third-party libraries. Native builds use Debian's packages; the WebAssembly build
# compiles the C libraries from Debian's source packages that scripts/setup unpacks
# into build/deps.

set(FENNEL_DEPS_DIR ${PROJECT_SOURCE_DIR}/build/deps)

# nlohmann-json is header-only. For WebAssembly only its own folder may be on the
# include path, never /usr/include itself.
set(FENNEL_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
if(NOT EXISTS ${FENNEL_JSON_INCLUDE}/nlohmann)
  file(MAKE_DIRECTORY ${FENNEL_JSON_INCLUDE})
  file(CREATE_LINK /usr/include/nlohmann ${FENNEL_JSON_INCLUDE}/nlohmann SYMBOLIC)
endif()
add_library(fennel_json INTERFACE)
target_include_directories(fennel_json SYSTEM INTERFACE ${FENNEL_JSON_INCLUDE})

function(fennel_find_source_dir out name)
  file(GLOB dirs LIST_DIRECTORIES true ${FENNEL_DEPS_DIR}/${name}-*)
  set(found "")
  foreach(d ${dirs})
    if(IS_DIRECTORY ${d})
      set(found ${d})
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "The ${name} source package is missing from ${FENNEL_DEPS_DIR}; run scripts/setup")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# HarfBuzz is compiled from its source package for every build, native too: Debian's shared
# library brings GLib, FreeType and Graphite into each process that shapes, and their loading
# costs the command more than a short script's whole conversion. One compilation for both
# builds also keeps their shaping, and so their PDFs, the same. Only what the carried fonts
# use is compiled in: they are TrueType outlines without variations, colour, bitmaps, math
# or AAT tables, and a subset leaves their shaping tables behind.
fennel_find_source_dir(HARFBUZZ_SRC harfbuzz)
add_library(fennel_harfbuzz STATIC ${HARFBUZZ_SRC}/src/harfbuzz-subset.cc)
target_include_directories(fennel_harfbuzz SYSTEM PUBLIC ${HARFBUZZ_SRC}/src)
target_compile_options(fennel_harfbuzz PRIVATE -w -fno-exceptions -fno-rtti)
target_compile_definitions(fennel_harfbuzz PRIVATE HB_NO_CFF HB_NO_VAR HB_NO_COLOR HB_NO_BITMAP
                                                   HB_NO_MATH HB_NO_AAT HB_NO_SUBSET_LAYOUT)

# libdeflate compresses the PDF's page contents, several times faster than zlib at the same
# size. The native build links Debian's static library; WebAssembly compiles the same
# version's compressor from the source package. Its output depends only on the version and
# the level, so both builds write the same bytes.
if(NOT FENNEL_WASM)
  find_path(LIBDEFLATE_INCLUDE_DIR libdeflate.h REQUIRED)
  find_library(LIBDEFLATE_LIBRARY NAMES libdeflate.a REQUIRED)
  add_library(fennel_deflate INTERFACE)
  target_include_directories(fennel_deflate SYSTEM INTERFACE ${LIBDEFLATE_INCLUDE_DIR})
  target_link_libraries(fennel_deflate INTERFACE ${LIBDEFLATE_LIBRARY})
else()
  fennel_find_source_dir(LIBDEFLATE_SRC libdeflate)
  add_library(fennel_deflate STATIC ${LIBDEFLATE_SRC}/lib/deflate_compress.c
                                    ${LIBDEFLATE_SRC}/lib/zlib_compress.c
                                    ${LIBDEFLATE_SRC}/lib/adler32.c ${LIBDEFLATE_SRC}/lib/utils.c)
  target_include_directories(fennel_deflate SYSTEM PUBLIC ${LIBDEFLATE_SRC})
  target_compile_options(fennel_deflate PRIVATE -w -O2)
endif()

# Hunspell is compiled from its Debian source package for both builds, so that the page and the
# command suggest the same words in the same order. Its searches for suggestions stop after a
# fixed time on the clock, which would make the answer depend on the machine and its load; here
# the clock it reads stands still, and the searches end on their own limits alone.
fennel_find_source_dir(HUNSPELL_SRC hunspell)
file(GLOB HUNSPELL_SOURCES ${HUNSPELL_SRC}/src/hunspell/*.cxx)
# It hashes words into an `unsigned long`: 64 bits natively, 32 in WebAssembly. The two builds
# would then walk a dictionary in different orders and rank equally good suggestions
# differently, so both compile a copy of that file whose hash is 32 bits wide.
file(READ ${HUNSPELL_SRC}/src/hunspell/hashmgr.cxx hunspell_hashmgr)
string(REPLACE "unsigned long hv = 0;" "unsigned int hv = 0;" hunspell_hashmgr_32
               "${hunspell_hashmgr}")
if(hunspell_hashmgr_32 STREQUAL hunspell_hashmgr)
  message(FATAL_ERROR "Hunspell's word hash is no longer where the build expects it")
endif()
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/hunspell/hashmgr.cxx CONTENT "${hunspell_hashmgr_32}"
     @ONLY)
list(FILTER HUNSPELL_SOURCES EXCLUDE REGEX "/hashmgr\\.cxx$")
list(APPEND HUNSPELL_SOURCES ${CMAKE_BINARY_DIR}/hunspell/hashmgr.cxx)
add_library(fennel_hunspell STATIC ${HUNSPELL_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/hunspell_clock.c)
target_include_directories(fennel_hunspell SYSTEM PUBLIC ${HUNSPELL_SRC}/src/hunspell)
target_compile_definitions(fennel_hunspell PUBLIC HUNSPELL_STATIC PRIVATE clock=fennel_hunspell_clock)
target_compile_options(fennel_hunspell PRIVATE -w -O2)

if(NOT FENNEL_WASM)
  find_package(PkgConfig REQUIRED)
  # The command links the small C and C++ libraries statically, so that starting it loads
  # only the C and C++ runtimes.
  find_library(UTF8PROC_LIBRARY NAMES libutf8proc.a REQUIRED)
  find_path(UTF8PROC_INCLUDE_DIR utf8proc.h REQUIRED)
  add_library(fennel_utf8proc INTERFACE)
  target_include_directories(fennel_utf8proc SYSTEM INTERFACE ${UTF8PROC_INCLUDE_DIR})
  target_link_libraries(fennel_utf8proc INTERFACE ${UTF8PROC_LIBRARY})
  find_library(PUGIXML_LIBRARY NAMES libpugixml.a REQUIRED)
  find_path(PUGIXML_INCLUDE_DIR pugixml.hpp REQUIRED)
  add_library(fennel_pugixml INTERFACE)
  target_include_directories(fennel_pugixml SYSTEM INTERFACE ${PUGIXML_INCLUDE_DIR})
  target_link_libraries(fennel_pugixml INTERFACE ${PUGIXML_LIBRARY})
else()
  fennel_find_source_dir(UTF8PROC_SRC utf8proc)
  add_library(fennel_utf8proc STATIC ${UTF8PROC_SRC}/utf8proc.c)
  target_compile_definitions(fennel_utf8proc PUBLIC UTF8PROC_STATIC)
  target_include_directories(fennel_utf8proc SYSTEM PUBLIC ${UTF8PROC_SRC})

  # The Final Draft reader needs only the DOM: no XPath, no exceptions.
  fennel_find_source_dir(PUGIXML_SRC pugixml)
  add_library(fennel_pugixml STATIC ${PUGIXML_SRC}/src/pugixml.cpp)
  target_include_directories(fennel_pugixml SYSTEM PUBLIC ${PUGIXML_SRC}/src)
  target_compile_definitions(fennel_pugixml PUBLIC PUGIXML_NO_XPATH PUGIXML_NO_EXCEPTIONS)
  target_compile_options(fennel_pugixml PRIVATE -w -Oz)

  # The page's module is downloaded: the shaper is built for size, and without threads.
  target_compile_options(fennel_harfbuzz PRIVATE -Oz)
  target_compile_definitions(fennel_harfbuzz PRIVATE HB_NO_MT)
endif()
