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
  pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
  pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz harfbuzz-subset)
  find_package(ZLIB REQUIRED)
  pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
  add_library(fennel_pugixml INTERFACE)
  target_link_libraries(fennel_pugixml INTERFACE PkgConfig::PUGIXML)
  add_library(fennel_utf8proc INTERFACE)
  target_link_libraries(fennel_utf8proc INTERFACE PkgConfig::UTF8PROC)
  add_library(fennel_harfbuzz INTERFACE)
  target_link_libraries(fennel_harfbuzz INTERFACE PkgConfig::HARFBUZZ)
  add_library(fennel_zlib INTERFACE)
  target_link_libraries(fennel_zlib INTERFACE ZLIB::ZLIB)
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

  fennel_find_source_dir(ZLIB_SRC zlib)
  file(GLOB ZLIB_SOURCES ${ZLIB_SRC}/*.c)
  list(FILTER ZLIB_SOURCES EXCLUDE REGEX "(example|minigzip|gz[a-z]+)\\.c$")
  add_library(fennel_zlib STATIC ${ZLIB_SOURCES})
  target_include_directories(fennel_zlib SYSTEM PUBLIC ${ZLIB_SRC})
  target_compile_options(fennel_zlib PRIVATE -w -DHAVE_UNISTD_H)

  # The subsetter's amalgamation holds the whole shaping library as well.
  fennel_find_source_dir(HARFBUZZ_SRC harfbuzz)
  add_library(fennel_harfbuzz STATIC ${HARFBUZZ_SRC}/src/harfbuzz-subset.cc)
  target_include_directories(fennel_harfbuzz SYSTEM PUBLIC ${HARFBUZZ_SRC}/src)
  target_compile_options(fennel_harfbuzz PRIVATE -w -fno-exceptions -fno-rtti -Oz)
  # Only what the carried fonts use is compiled in: they are TrueType outlines without
  # variations, colour, bitmaps, math or AAT tables, and a subset leaves their shaping
  # tables behind. The rest would only make the module the page downloads larger.
  target_compile_definitions(fennel_harfbuzz PRIVATE HB_NO_MT HB_NO_CFF HB_NO_VAR HB_NO_COLOR
                                                     HB_NO_BITMAP HB_NO_MATH HB_NO_AAT
                                                     HB_NO_SUBSET_LAYOUT)
endif()
