# spelling: Hunspell and the engine's spelling rule. The page loads it in a worker of its
# own when it first checks a script, and hands in each dictionary when a script first needs
# it, so neither weighs on the core module nor on the page's thread. Included by
# CMakeLists.txt after the flags every module shares.
add_executable(fennel_spelling_wasm ${CMAKE_CURRENT_LIST_DIR}/spelling_bindings.cpp)
target_link_libraries(fennel_spelling_wasm PRIVATE fennel_spelling fennel_json fennel_warnings)
target_compile_options(fennel_spelling_wasm PRIVATE -O2)
target_link_options(fennel_spelling_wasm PRIVATE
  ${FENNEL_WASM_LINK_OPTIONS}
  -O2
  -sMALLOC=emmalloc
  # Hunspell reads its dictionaries as files: the page's copies pass through memory.
  -sFILESYSTEM=1
  -sEXPORT_NAME=createFennelSpelling
  -sEXPORTED_FUNCTIONS=[_fennel_spell_load,_fennel_spell_check,_fennel_spell_suggest,_malloc,_free])
set_target_properties(fennel_spelling_wasm PROPERTIES
  OUTPUT_NAME fennel_spelling
  SUFFIX ".mjs"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/spelling
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/entropy.js)
