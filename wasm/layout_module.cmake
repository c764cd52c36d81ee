# layout: shaper, page layout and PDF writer, with HarfBuzz and libdeflate compiled in. Large;
# the page loads it on first need and runs it in a worker. Included by CMakeLists.txt
# after the flags every module shares.
add_executable(fennel_layout_wasm ${CMAKE_CURRENT_LIST_DIR}/layout_bindings.cpp)

# The module exports exactly the entry points the header declares (and the allocator the
# page needs to hand text in); one the bindings no longer define fails the link.
set(FENNEL_LAYOUT_ENTRY_POINTS_H ${CMAKE_CURRENT_LIST_DIR}/layout_entry_points.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FENNEL_LAYOUT_ENTRY_POINTS_H})
file(READ ${FENNEL_LAYOUT_ENTRY_POINTS_H} FENNEL_LAYOUT_DECLARATIONS)
string(REGEX MATCHALL "X\\([^,]+, [a-z_]+," FENNEL_LAYOUT_DECLARED "${FENNEL_LAYOUT_DECLARATIONS}")
if(NOT FENNEL_LAYOUT_DECLARED)
  message(FATAL_ERROR "${FENNEL_LAYOUT_ENTRY_POINTS_H} declares no entry points")
endif()
set(FENNEL_LAYOUT_EXPORTS "")
foreach(declared ${FENNEL_LAYOUT_DECLARED})
  string(REGEX REPLACE "^X\\([^,]+, ([a-z_]+),$" "_fennel_layout_\\1" exported "${declared}")
  string(APPEND FENNEL_LAYOUT_EXPORTS "${exported},")
endforeach()
target_link_libraries(fennel_layout_wasm PRIVATE fennel_layout fennel_json fennel_warnings)
target_compile_options(fennel_layout_wasm PRIVATE -O2)
target_link_options(fennel_layout_wasm PRIVATE
  ${FENNEL_WASM_LINK_OPTIONS}
  -O2
  -sEXPORT_NAME=createFennelLayout
  "-sEXPORTED_FUNCTIONS=[${FENNEL_LAYOUT_EXPORTS}_malloc,_free]")
set_target_properties(fennel_layout_wasm PROPERTIES
  OUTPUT_NAME fennel_layout
  SUFFIX ".mjs"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layout
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/entropy.js)
