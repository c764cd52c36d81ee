// The engine over the fonts the build copies, for the layout tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fennel/engine.h"

namespace fennel::testing {

inline std::unique_ptr<Engine> make_test_engine() {
  EngineOrError created = create_engine(font_folder_loader(FENNEL_FONT_DIR));
  if (!created.engine) ADD_FAILURE() << created.error;
  return std::move(created.engine);
}

inline Element el(ElementType type, std::string text, bool dual = false) {
  Element element;
  element.type = type;
  element.text = std::move(text);
  element.dual = dual;
  return element;
}

}  // namespace fennel::testing
