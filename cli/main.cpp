// The `fennel` command: converting, laying out and analysing scripts, and serving the page.
#include <CLI/CLI.hpp>
#include <cctype>
#include <iostream>
#include <optional>
#include <string>

#include "analyze_command.h"
#include "convert.h"
#include "fennel/page_geometry.h"
#include "fennel/project.h"
#include "layout_command.h"
#include "output_formats.h"
#include "serve.h"
#include "share.h"
#include "spell_command.h"
#include "translit_command.h"

namespace {

// People write A4 as often as a4.
std::optional<fennel::Paper> paper_named(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return fennel::paper_from_key(name);
}

// `--paper letter|a4`, read into `paper`.
void add_paper_option(CLI::App& command, fennel::Paper& paper, const std::string& description) {
  command
      .add_option_function<std::string>(
          "--paper", [&paper](const std::string& name) { paper = *paper_named(name); }, description)
      ->check(CLI::Validator(
          [](const std::string& name) {
            return paper_named(name) ? std::string()
                                     : "no paper size \"" + name + "\" (use letter or a4)";
          },
          "letter|a4"));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fennel::cli;

  CLI::App app{"fennel — screenplays in your language", "fennel"};
  app.set_version_flag("--version", std::string(fennel::kAppVersion), "Print the version");
  app.require_subcommand(1);

  ConvertOptions convert;
  CLI::App* convert_command =
      app.add_subcommand("convert", "Convert a script; the output's extension picks the format (" +
                                        format_names() + ")");
  convert_command->add_option("INPUT", convert.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  convert_command
      ->add_option("OUTPUT", convert.output,
                   "The file to write, or - for standard output (with --to)")
      ->required();
  convert_command->add_option("--to", convert.to, "Format to write: " + format_names());
  convert_command->add_flag("--numbers", convert.scene_numbers,
                            "Number the scenes (Fountain, plain text and PDF)");
  bool no_compress = false;
  convert_command->add_flag("--no-compress", no_compress, "Store PDF page contents uncompressed");
  add_paper_option(*convert_command, convert.paper,
                   "The PDF's paper: letter (US Letter, the default) or a4");

  LayoutCommandOptions layout;
  CLI::App* layout_command =
      app.add_subcommand("layout", "Lay a script out into pages and print the page starts");
  layout_command->add_option("INPUT", layout.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  layout_command->add_flag("--json", layout.json,
                           "Print the whole layout result (pages, lines, pageOf) as JSON");
  layout_command->add_flag("--numbers", layout.scene_numbers, "Number the scenes");
  add_paper_option(*layout_command, layout.paper,
                   "The paper to lay out on: letter (US Letter, the default) or a4");

  AnalyzeOptions analyze;
  CLI::App* analyze_command = app.add_subcommand(
      "analyze", "Count who speaks, dialogue by language, locations and scenes with their length");
  analyze_command->add_option("INPUT", analyze.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  analyze_command->add_flag("--json", analyze.json, "Print the analysis as JSON");

  SpellOptions spell;
  CLI::App* spell_command = app.add_subcommand(
      "spell", "List the misspelt words, each checked in its own language, with suggestions");
  spell_command->add_option("INPUT", spell.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  spell_command->add_flag("--json", spell.json, "Print the words as JSON");
  spell_command->add_option("--english", spell.english, "en_US (the default) or en_GB");

  ServeOptions serve;
  CLI::App* serve_command = app.add_subcommand(
      "serve",
      "Run the online service: the built page, version manifest, daily pulse and shares "
      "(tokens from PULSE_TOKEN and SHARE_TOKEN)");
  serve_command->add_option("--port", serve.port, "Port to listen on (0 picks a free one)")
      ->capture_default_str();
  serve_command->add_option("--root", serve.root,
                            "Folder to serve (default: the web folder beside the program's)");
  serve_command->add_option("--listen", serve.listen, "Address to listen on")
      ->capture_default_str();
  serve_command->add_option("--origin", serve.origin,
                            "The public origin people reach the service by (https://…)");
  serve_command->add_option("--data", serve.data,
                            "Folder of the SQLite store (default: " + default_data_folder() + ")");
  serve_command->add_option("--database", serve.database,
                            "Keep pulses and shares in PostgreSQL (postgresql://…)");
  serve_command->add_option("--version-manifest", serve.version_manifest,
                            "The file answered at /version.json");
  serve_command->add_flag("--quiet", serve.quiet,
                          "No line per request on standard error (storage failures still are)");

  ShareOptions share;
  CLI::App* share_command =
      app.add_subcommand("share", "Send a script to the online service and print its link");
  share_command->add_option("INPUT", share.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  share_command->add_option("--service", share.service, "The service's address (https://…)")
      ->required();
  share_command->add_option("--token", share.token,
                            "The service's share token (default: FENNEL_SHARE_TOKEN)");

  TranslitCommandOptions translit;
  CLI::App* translit_command = app.add_subcommand(
      "translit",
      "Type Latin text in an input mode: ml (Malayalam), ta (Tamil), or hi (Hindi), kn "
      "(Kannada) and te (Telugu) in ITRANS");
  translit_command->add_option("MODE", translit.mode, "ml, ta, hi, kn or te")->required();
  translit_command->add_option("TEXT", translit.text,
                               "Text to convert (joined with spaces); standard input, line by "
                               "line, when there is none");
  translit_command->add_flag("--native-digits", translit.native_digits,
                             "Write digits typed in a word in the script's own digits");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    std::cerr << "fennel: " << e.what() << "\nRun fennel --help for usage.\n";
    return kExitUsage;
  }

  convert.compress = !no_compress;
  if (convert_command->parsed()) return run_convert(convert, std::cout, std::cerr);
  if (layout_command->parsed()) return run_layout(layout, std::cout, std::cerr);
  if (analyze_command->parsed()) return run_analyze(analyze, std::cout, std::cerr);
  if (spell_command->parsed()) return run_spell(spell, std::cout, std::cerr);
  if (serve_command->parsed()) return run_serve(serve, std::cout, std::cerr);
  if (translit_command->parsed()) return run_translit(translit, std::cin, std::cout, std::cerr);
  if (share_command->parsed()) return run_share(share, std::cout, std::cerr);
  return kExitUsage;
}
