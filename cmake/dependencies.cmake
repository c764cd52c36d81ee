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
  # Linked statically: the command keeps its short list of shared libraries.
  pkg_check_modules(HUNSPELL REQUIRED hunspell)
  find_library(HUNSPELL_ARCHIVE NAMES libhunspell-${HUNSPELL_VERSION}.a libhunspell.a REQUIRED)
  add_library(fennel_hunspell INTERFACE)
  target_include_directories(fennel_hunspell SYSTEM INTERFACE ${HUNSPELL_INCLUDE_DIRS})
  target_link_libraries(fennel_hunspell INTERFACE ${HUNSPELL_ARCHIVE})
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

  # Dictionaries reach it as files in the module's memory file system.
  fennel_find_source_dir(HUNSPELL_SRC hunspell)
  file(GLOB HUNSPELL_SOURCES ${HUNSPELL_SRC}/src/hunspell/*.cxx)
  add_library(fennel_hunspell STATIC ${HUNSPELL_SOURCES})
  target_include_directories(fennel_hunspell SYSTEM PUBLIC ${HUNSPELL_SRC}/src/hunspell)
  target_compile_definitions(fennel_hunspell PUBLIC HUNSPELL_STATIC)
  target_compile_options(fennel_hunspell PRIVATE -w -O2)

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
