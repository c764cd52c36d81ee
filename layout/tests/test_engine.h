// The engine over the fonts the build copies, for the layout tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "fennel/engine.h"

namespace fennel::testing {

inline std::unique_ptr<Engine> make_test_engine() {
  Result<std::unique_ptr<Engine>> created = create_engine(font_folder_loader(FENNEL_FONT_DIR));
  if (!created) {
    ADD_FAILURE() << created.error();
    return nullptr;
  }
  return std::move(*created);
}

inline Element el(ElementType type, std::string text, bool dual = false) {
  Element element;
  element.type = type;
  element.text = std::move(text);
  element.dual = dual;
  return element;
}

}  // namespace fennel::testing
