# The spelling dictionaries are copied from their Debian packages into the build, each with
# its package's copyright file beside it, never committed. Tamil and Kannada have no Hunspell
# package: their aspell word lists are turned into plain Hunspell dictionaries here.
# Programs find them in the folder "dictionaries" beside their own "bin" folder; the page's
# build takes them from build/dictionaries.

if(FENNEL_WASM)
  set(FENNEL_DICTIONARY_DIR ${PROJECT_SOURCE_DIR}/build/dictionaries)
else()
  cmake_path(SET FENNEL_DICTIONARY_DIR NORMALIZE "${FENNEL_BIN_DIR}/../dictionaries")
endif()
set(FENNEL_DICTIONARY_DIR ${FENNEL_DICTIONARY_DIR} CACHE INTERNAL
    "Where the build puts the spelling dictionaries")

if(NOT TARGET fennel_dictionaries)
  set(out ${FENNEL_DICTIONARY_DIR})
  set(dictionary_outputs "")
  # key, the package's file name, the package
  foreach(entry "en_US|en_US|hunspell-en-us" "en_GB|en_GB|hunspell-en-gb" "ml|ml_IN|hunspell-ml"
                "hi|hi_IN|hunspell-hi" "te|te_IN|hunspell-te")
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 key)
    list(GET fields 1 name)
    list(GET fields 2 package)
    add_custom_command(
      OUTPUT ${out}/${key}.aff ${out}/${key}.dic ${out}/${key}.copyright
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/hunspell/${name}.aff ${out}/${key}.aff
      COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/hunspell/${name}.dic ${out}/${key}.dic
      COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/doc/${package}/copyright
              ${out}/${key}.copyright
      DEPENDS /usr/share/hunspell/${name}.aff /usr/share/hunspell/${name}.dic
              /usr/share/doc/${package}/copyright
      COMMENT "Copying the ${key} dictionary")
    list(APPEND dictionary_outputs ${out}/${key}.aff ${out}/${key}.dic ${out}/${key}.copyright)
  endforeach()
  foreach(key ta kn)
    add_custom_command(
      OUTPUT ${out}/${key}.aff ${out}/${key}.dic ${out}/${key}.copyright
      COMMAND ${PROJECT_SOURCE_DIR}/scripts/aspell-dictionary ${key} ${out}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different /usr/share/doc/aspell-${key}/copyright
              ${out}/${key}.copyright
      DEPENDS ${PROJECT_SOURCE_DIR}/scripts/aspell-dictionary
              /usr/share/doc/aspell-${key}/copyright
      COMMENT "Making the ${key} dictionary from its aspell word list")
    list(APPEND dictionary_outputs ${out}/${key}.aff ${out}/${key}.dic ${out}/${key}.copyright)
  endforeach()
  add_custom_target(fennel_dictionaries ALL DEPENDS ${dictionary_outputs})
endif()
