/*
 * Declares every subcommand and its options on one CLI11 app, binding each option directly to a
 * field of that command's options struct, so parsing fills those structs in place. parse must run
 * first: it answers help, version and parse errors itself and returns their status, and only on
 * success derives convert_.compress from --no-compress. run_offline then hands the first parsed
 * file command its options and the standard streams.
 */
#include "command_line.h"

#include <cctype>
#include <iostream>
#include <string>

#include "build_folders.h"
#include "fennel/page_geometry.h"
#include "fennel/project.h"
#include "output_formats.h"

namespace fennel::cli {

namespace {

// People write A4 as often as a4.
std::optional<fennel::Paper> paper_named(std::string name) {
  // The cast to unsigned char keeps tolower defined for bytes above 127.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return fennel::paper_from_key(name);
}

// `--paper letter|a4`, read into `paper`.
void add_paper_option(CLI::App& command, fennel::Paper& paper, const std::string& description) {
  // The check below rejects unknown names before CLI11 calls the option's function, so
  // dereferencing paper_named's result there only meets names that passed.
  command
      .add_option_function<std::string>(
          "--paper", [&paper](const std::string& name) { paper = *paper_named(name); }, description)
      ->check(CLI::Validator(
          [](const std::string& name) {
            // A CLI11 validator signals success with an empty string; any other string becomes the
            // error shown to the user.
            return paper_named(name) ? std::string()
                                     : "no paper size \"" + name + "\" (use letter or a4)";
          },
          "letter|a4"));
}

}  // namespace

CommandLine::CommandLine() {
  app_.set_version_flag("--version", std::string(fennel::kAppVersion), "Print the version");
  // Exactly one subcommand is required, so a bare `fennel` is a parse error rather than a silent
  // success.
  app_.require_subcommand(1);

  convert_command_ =
      app_.add_subcommand("convert", "Convert a script; the output's extension picks the format (" +
                                         format_names() + ")");
  convert_command_->add_option("INPUT", convert_.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  convert_command_
      ->add_option("OUTPUT", convert_.output,
                   "The file to write, or - for standard output (with --to)")
      ->required();
  convert_command_->add_option("--to", convert_.to, "Format to write: " + format_names());
  convert_command_->add_flag("--numbers", convert_.scene_numbers,
                             "Number the scenes (Fountain, plain text and PDF)");
  // The flag is stored inverted, and parse turns it into convert_.compress once parsing succeeds.
  convert_command_->add_flag("--no-compress", no_compress_, "Store PDF page contents uncompressed");
  add_paper_option(*convert_command_, convert_.paper,
                   "The PDF's paper: letter (US Letter, the default) or a4");
  convert_command_
      ->add_option("--revisions", convert_.revisions,
                   "The revision marks the PDF prints: current (the default), all or none")
      ->check(CLI::IsMember({"current", "all", "none"}));

  layout_command_ =
      app_.add_subcommand("layout", "Lay a script out into pages and print the page starts");
  layout_command_->add_option("INPUT", layout_.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  layout_command_->add_flag("--json", layout_.json,
                            "Print the whole layout result (pages, lines, pageOf) as JSON");
  layout_command_->add_flag("--numbers", layout_.scene_numbers, "Number the scenes");
  add_paper_option(*layout_command_, layout_.paper,
                   "The paper to lay out on: letter (US Letter, the default) or a4");

  analyze_command_ = app_.add_subcommand(
      "analyze", "Count who speaks, dialogue by language, locations and scenes with their length");
  analyze_command_->add_option("INPUT", analyze_.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  analyze_command_->add_flag("--json", analyze_.json, "Print the analysis as JSON");

  spell_command_ = app_.add_subcommand(
      "spell", "List the misspelt words, each checked in its own language, with suggestions");
  spell_command_->add_option("INPUT", spell_.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  spell_command_->add_flag("--json", spell_.json, "Print the words as JSON");
  spell_command_->add_option("--english", spell_.english, "en_US (the default) or en_GB");

  serve_command_ = app_.add_subcommand(
      "serve",
      "Run the online service: the built page, version manifest, daily pulse and shares "
      "(tokens from PULSE_TOKEN and SHARE_TOKEN)");
  serve_command_->add_option("--port", serve_.port, "Port to listen on (0 picks a free one)")
      ->capture_default_str();
  serve_command_->add_option("--root", serve_.root,
                             "Folder to serve (default: the web folder beside the program's)");
  serve_command_->add_option("--listen", serve_.listen, "Address to listen on")
      ->capture_default_str();
  serve_command_->add_option("--origin", serve_.origin,
                             "The public origin people reach the service by (https://…)");
  // default_data_folder is read when the command line is built, so the help shows the folder for
  // the current environment.
  serve_command_->add_option("--data", serve_.data,
                             "Folder of the SQLite store (default: " + default_data_folder() + ")");
  serve_command_->add_option("--database", serve_.database,
                             "Keep pulses and shares in PostgreSQL (postgresql://…)");
  serve_command_->add_option("--version-manifest", serve_.version_manifest,
                             "The file answered at /version.json");
  serve_command_->add_flag("--quiet", serve_.quiet,
                           "No line per request on standard error (storage failures still are)");

  share_command_ =
      app_.add_subcommand("share", "Send a script to the online service and print its link");
  share_command_->add_option("INPUT", share_.input, "A .fountain, .fdx, .fennel or .txt file")
      ->required();
  share_command_->add_option("--service", share_.service, "The service's address (https://…)")
      ->required();
  share_command_->add_option("--token", share_.token,
                             "The service's share token (default: FENNEL_SHARE_TOKEN)");

  translit_command_ = app_.add_subcommand(
      "translit",
      "Type Latin text in an input mode: ml (Malayalam), ta (Tamil), or hi (Hindi), kn "
      "(Kannada) and te (Telugu) in ITRANS");
  translit_command_->add_option("MODE", translit_.mode, "ml, ta, hi, kn or te")->required();
  translit_command_->add_option("TEXT", translit_.text,
                                "Text to convert (joined with spaces); standard input, line by "
                                "line, when there is none");
  translit_command_->add_flag("--native-digits", translit_.native_digits,
                              "Write digits typed in a word in the script's own digits");
}

std::optional<int> CommandLine::parse(int argc, char** argv) {
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // app_.exit prints the help or version text and gives the exit status to return.
    return app_.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app_.exit(e);
  } catch (const CLI::CallForVersion& e) {
    return app_.exit(e);
  } catch (const CLI::ParseError& e) {
    // Every other parse failure gets one line and a pointer to --help, with kExitUsage as the
    // status.
    std::cerr << "fennel: " << e.what() << "\nRun fennel --help for usage.\n";
    return kExitUsage;
  }
  // This runs only after a successful parse, because the flag's value is set during parsing.
  convert_.compress = !no_compress_;
  return std::nullopt;
}

int CommandLine::run_offline() const {
  if (convert_command_->parsed()) return run_convert(convert_, std::cout, std::cerr);
  if (layout_command_->parsed()) return run_layout(layout_, std::cout, std::cerr);
  if (analyze_command_->parsed()) return run_analyze(analyze_, std::cout, std::cerr);
  if (spell_command_->parsed()) return run_spell(spell_, std::cout, std::cerr);
  if (translit_command_->parsed()) return run_translit(translit_, std::cin, std::cout, std::cerr);
  // `serve` and `share` are not handled here; if they reach this point without being routed by
  // wants_online, they end with kExitUsage.
  return kExitUsage;
}

}  // namespace fennel::cli
