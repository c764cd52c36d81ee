// The engine's fonts: the three every engine has, read when it is made, and the ones
// loaded when a script first needs them.
#include <algorithm>
#include <fstream>

#include "fennel/engine.h"
#include "pdf_cache.h"

namespace fennel {

// Gathers the fonts the shaper reports as wanted by each element's text, the title, every set
// title-page field and the extra entries. It keeps first-seen order with no repeats, and returns
// nothing while the shaper's fonts_open() is false.
std::vector<FontKey> Engine::fonts_wanted(const ElementList& elements, std::string_view title,
                                          const std::optional<TitlePage>& page) const {
  std::vector<FontKey> wanted;
  if (!shaper_.fonts_open()) return wanted;
  auto scan = [&](std::string_view text) {
    for (FontKey key : shaper_.fonts_wanted(text)) {
      if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) wanted.push_back(key);
    }
  };
  for (const Element& element : elements) scan(element.text);
  scan(title);
  if (page) {
    for (const TitlePageField& f : kTitlePageFields) {
      // Each field is reached through its pointer to member and scanned only when it holds a
      // value.
      if (const auto& value = *page.*f.member) scan(*value);
    }
    for (const TitlePageEntry& entry : page->more) scan(entry.value);
  }
  return wanted;
}

void Engine::add_font(FontKey key, std::optional<std::string> bytes) {
  // A missing or unparsable file still reaches the shaper, as nullopt.
  shaper_.add_font(key, bytes ? Font::load(key, std::move(*bytes)) : std::nullopt);
  // The PDF cache is emptied on every call, whether or not the font loaded.
  pdf_cache_->clear();
}

void Engine::load_wanted_fonts(const ElementList& elements, std::string_view title,
                               const std::optional<TitlePage>& page) {
  // An engine made with fonts handed in keeps no loader, so nothing is loaded here.
  if (!load_font_) return;
  for (FontKey key : fonts_wanted(elements, title, page)) {
    add_font(key, load_font_(font_file_name(key)));
  }
}

FontLoader font_folder_loader(std::string folder) {
  return [folder = std::move(folder)](std::string_view name) -> std::optional<std::string> {
    // Read at its size in one call: the fonts are read on every start of the command.
    std::ifstream in(folder + "/" + std::string(name), std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff size = in.tellg();
    // A failed tellg() gives -1, so the file counts as unreadable.
    if (size < 0) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), size)) return std::nullopt;
    return bytes;
  };
}

// Loads every font not loaded on demand up front and fails on the first one that is missing or
// does not parse.
Result<std::unique_ptr<Engine>> create_engine(FontLoader load_font, FontsOnDemand on_demand) {
  std::vector<Font> fonts;
  for (FontKey key : kFontKeys) {
    if (font_loaded_on_demand(key)) continue;
    const std::string_view name = font_file_name(key);
    std::optional<std::string> bytes = load_font(name);
    std::optional<Font> font = bytes ? Font::load(key, std::move(*bytes)) : std::nullopt;
    if (!font) return Failure{"could not load " + std::string(name)};
    fonts.push_back(std::move(*font));
  }
  // From here on, fonts loaded on demand reach a HandedIn engine only through add_font.
  if (on_demand == FontsOnDemand::HandedIn) load_font = nullptr;
  return std::make_unique<Engine>(Shaper(std::move(fonts)), std::move(load_font));
}

}  // namespace fennel
