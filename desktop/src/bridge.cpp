#include "fennel/bridge.h"

#include <nlohmann/json.hpp>

namespace fennel {
namespace {

std::string js_string(std::string_view text) {
  return nlohmann::json(text).dump();
}

// Placeholders are replaced by JSON string literals, so no value can break out of its string.
constexpr std::string_view kTemplate = R"JS((function () {
  "use strict";
  var channels = window.webkit && window.webkit.messageHandlers;
  var post = function (name, value) {
    return channels[name].postMessage(value);
  };
  var capabilities = Object.freeze({
    saveFile: true,
    copyText: true,
    openExternal: true,
    backupFile: true,
    autosaveFile: true,
    saveBinary: true
  });
  var shell = Object.freeze({
    platform: @PLATFORM@,
    shell: "webkitgtk",
    version: @VERSION@,
    apiBase: @ORIGIN@,
    linkBase: @ORIGIN@,
    capabilities: capabilities,
    call: function (msg) {
      if (arguments.length === 0 || msg === undefined) {
        return Promise.reject(new Error("shell_call needs its msg argument"));
      }
      try {
        return Promise.resolve(post(@SHELL_CALL@, msg));
      } catch (error) {
        return Promise.reject(error);
      }
    }
  });
  Object.defineProperty(window, "__FENNEL_SHELL__", { value: shell, enumerable: true });

  var syncTitle = function () {
    try {
      var result = post(@WINDOW_TITLE@, document.title || "fennel");
      if (result && typeof result.catch === "function") result.catch(function () {});
    } catch (error) {
      // The window keeps its previous title.
    }
  };
  var installTitleSync = function () {
    var title = document.querySelector("title");
    if (title) {
      new MutationObserver(syncTitle).observe(title, {
        childList: true,
        characterData: true,
        subtree: true
      });
    }
    syncTitle();
  };
  if (document.readyState === "loading") {
    document.addEventListener("DOMContentLoaded", installTitleSync, { once: true });
  } else {
    installTitleSync();
  }
})();
)JS";

void replace_all(std::string& text, std::string_view placeholder, const std::string& value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace

std::string bridge_script(const BridgeConfig& config) {
  std::string script(kTemplate);
  replace_all(script, "@PLATFORM@", js_string(config.platform));
  replace_all(script, "@VERSION@", js_string(config.version));
  replace_all(script, "@ORIGIN@", js_string(config.service_origin));
  replace_all(script, "@SHELL_CALL@", js_string(kShellCallChannel));
  replace_all(script, "@WINDOW_TITLE@", js_string(kWindowTitleChannel));
  return script;
}

}  // namespace fennel
