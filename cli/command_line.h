// The `fennel` command line, declared once for both programs behind it: `fennel` runs the
// commands that work on files, and hands `serve` and `share` to the `fennel-online` program
// beside it, which parses the same line and runs them. Each program then loads only the
// libraries of its own commands.
#pragma once

#include <CLI/CLI.hpp>
#include <optional>

#include "analyze_command.h"
#include "convert.h"
#include "layout_command.h"
#include "serve.h"
#include "share.h"
#include "spell_command.h"
#include "translit_command.h"

namespace fennel::cli {

class CommandLine {
 public:
  CommandLine();
  CommandLine(const CommandLine&) = delete;
  CommandLine& operator=(const CommandLine&) = delete;

  // Reads the arguments; an exit status when the line asked for help or the version, or
  // was not understood (the message is written by then).
  std::optional<int> parse(int argc, char** argv);

  // The command that was given: the online ones run in the other program.
  bool wants_online() const { return serve_command_->parsed() || share_command_->parsed(); }

  // Runs a file command (convert, layout, analyze, spell, translit).
  int run_offline() const;
  // Runs `serve` or `share`.
  int run_online() const;

 private:
  CLI::App app_{"fennel — screenplays in your language", "fennel"};
  ConvertOptions convert_;
  bool no_compress_ = false;
  LayoutCommandOptions layout_;
  AnalyzeOptions analyze_;
  SpellOptions spell_;
  ServeOptions serve_;
  ShareOptions share_;
  TranslitCommandOptions translit_;
  CLI::App* convert_command_ = nullptr;
  CLI::App* layout_command_ = nullptr;
  CLI::App* analyze_command_ = nullptr;
  CLI::App* spell_command_ = nullptr;
  CLI::App* serve_command_ = nullptr;
  CLI::App* share_command_ = nullptr;
  CLI::App* translit_command_ = nullptr;
};

// The program that runs `serve` and `share`, in the same folder as this one.
inline constexpr const char* kOnlineProgram = "fennel-online";

}  // namespace fennel::cli
