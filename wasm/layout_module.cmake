# layout: shaper, page layout and PDF writer, with HarfBuzz and zlib compiled in. Large;
# the page loads it on first need and runs it in a worker. Included by CMakeLists.txt
# after the flags every module shares.
add_executable(fennel_layout_wasm ${CMAKE_CURRENT_LIST_DIR}/layout_bindings.cpp)
target_link_libraries(fennel_layout_wasm PRIVATE fennel_layout fennel_json fennel_warnings)
target_compile_options(fennel_layout_wasm PRIVATE -O2)
target_link_options(fennel_layout_wasm PRIVATE
  ${FENNEL_WASM_LINK_OPTIONS}
  -O2
  -sEXPORT_NAME=createFennelLayout
  "-sEXPORTED_FUNCTIONS=[_fennel_layout_create,_fennel_layout_destroy,_fennel_layout_layout,_fennel_layout_paginate,_fennel_layout_pdf,_fennel_layout_missing_scripts,_fennel_layout_fonts_wanted,_fennel_layout_add_font,_malloc,_free]")
set_target_properties(fennel_layout_wasm PROPERTIES
  OUTPUT_NAME fennel_layout
  SUFFIX ".mjs"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/layout
  LINK_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/node_dirname.js;${CMAKE_CURRENT_LIST_DIR}/entropy.js")
