// quillet template dump FILE.qlt [-o FILE.json]
// quillet template dump REPORT.kvx --model MODEL [-o FILE.json]
// quillet template convert REPORT.kvx --model MODEL [-o FILE.qlt]
// quillet template build FILE.json [--model MODEL] [-o FILE.qlt]
// quillet template new --model MODEL [-o FILE.json]
#include <cstdio>
#include <filesystem>
#include <optional>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/default_template.h"
#include "apps/quillet/output_file.h"
#include "apps/quillet/session.h"
#include "quillet/exceptions.h"
#include "quillet/host/model_host.h"
#include "quillet/library/direct_run.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"
#include "quillet/template/template_file.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

// Printed for "quillet template -h" or "--help" by Template below; new, dump and build print their
// own text (kNewHelp, kDumpHelp, kBuildHelp) when given -h after the subcommand.
constexpr const char* kHelp =
    "Usage: quillet template new --model MODEL [-o FILE.json] [--no-diagrams]\n"
    "       quillet template dump FILE.qlt [-o FILE.json]\n"
    "       quillet template build FILE.json [--model MODEL] [-o FILE.qlt]\n"
    "       quillet template convert REPORT.kvx --model MODEL [-o FILE.qlt]\n"
    "\n"
    "Makes report templates and turns them into their JSON form and back (docs/template-json.md).\n"
    "\n"
    "  new     writes the default template of a model (what 'quillet document' runs) in the JSON\n"
    "          form, to trim and build: every object type with objects, every property an\n"
    "          object fills (the others listed under \"leftOut\")\n"
    "  dump    writes every field of the template as JSON (to stdout, or to -o FILE.json);\n"
    "          no model is needed\n"
    "  build   makes a template file from the JSON form. Object types and properties may be\n"
    "          named by their names in the model; fields left out take the preferences' values.\n"
    "          The model is --model, else the one the form names (\"model\", relative to the\n"
    "          JSON file). The template is written to -o FILE.qlt (default: the JSON file's\n"
    "          name with .qlt, in the current folder). Building a dump gives the same bytes.\n"
    "  convert makes a template file from a report kept in the older form (.kvx,\n"
    "          docs/kvx-format.md); dump shows such a report as the template it converts to.\n"
    "\n"
    "Exit status: 0 done, 1 Quillet could not read or write the template, 2 bad usage or input.\n";

constexpr const char* kNewHelp =
    "Usage: quillet template new --model MODEL [-o FILE.json] [--no-diagrams]\n"
    "\n"
    "Writes the default template of the model in the JSON form: one section per object type\n"
    "that has objects, every plain property that an object fills a column (long texts last),\n"
    "every nested collection that holds objects a nested table, the document titled with the\n"
    "model's name; \"leftOut\" at the end names the properties no object fills. For a database\n"
    "schema, the diagram of the whole schema and its groups comes first and the diagram of\n"
    "each table with a foreign key last. It is the template 'quillet document' runs; delete\n"
    "what the report need not show, then 'quillet template build' and 'quillet run'.\n"
    "\n"
    "  -m, --model MODEL   the model (a SQLite database, an SQL script or a JSON model document)\n"
    "  -o, --out FILE      write to FILE.json (the form names the model relative to it) instead\n"
    "                      of stdout; FILE.qlt writes the built template itself\n"
    "      --no-diagrams   leave the diagrams out\n"
    "  -h, --help          show this help\n";

constexpr const char* kDumpHelp =
    "Usage: quillet template dump FILE.qlt [-o FILE.json]\n"
    "       quillet template dump REPORT.kvx --model MODEL [-o FILE.json]\n"
    "\n"
    "Writes the whole template as JSON: version, tree layout, every format field, every item\n"
    "with its ids, names, selections and formats. No model is needed for a template; a report\n"
    "kept in the older form (.kvx) is converted on --model MODEL first.\n"
    "\n"
    "  -m, --model MODEL     the model a .kvx report is converted on\n"
    "  -o, --out FILE.json   write to this file instead of stdout (never the template itself)\n"
    "  -h, --help            show this help\n";

constexpr const char* kBuildHelp =
    "Usage: quillet template build FILE.json [--model MODEL] [-o FILE.qlt]\n"
    "\n"
    "Makes a template file from its JSON form (docs/template-json.md).\n"
    "\n"
    "  -m, --model MODEL    the model that names object types and properties (default: the\n"
    "                       form's \"model\", relative to the JSON file)\n"
    "  -o, --out FILE.qlt   the template to write (default: the JSON file's name with .qlt,\n"
    "                       in the current folder)\n"
    "  -h, --help           show this help\n";

// path with the extension added when it has none; UsageError for any other extension.
std::string WithExtension(std::string path, std::initializer_list<const char*> allowed, const char* what) {
  // Only the last extension of the file name counts, so a dot in a folder name does not matter:
  // "out" becomes "out.json" with the first allowed extension of New's {".json", ".qlt"}, while
  // "out.tar" has ".tar" and is refused.
  const std::string extension = fs::path(path).extension().string();
  if (extension.empty()) return path + *allowed.begin();
  for (const char* e : allowed)
    if (extension == e) return path;
  throw cli::UsageError(std::string(what) + ": " + path);
}

// Writes the JSON form of tmpl (read from path) to out, else to stdout.
int Print(const CQLTTemplate& tmpl, const std::string& path, const std::optional<std::string>& out) {
  // The whole text is made before anything is written, so a FormError from converting leaves no
  // partial output; it becomes an input error naming the template's path.
  std::string text;
  try {
    text = template_json::Print(template_json::ToJson(tmpl));
  } catch (const template_json::FormError& e) {
    throw cli::InputError("template " + path + ": " + e.what());
  }
  if (out)
    output_file::Write(*out, text);
  else
    output_file::WriteStdout(text);
  return cli::kExitOk;
}

// The order is fixed: the input is checked before -o is looked at, -o is compared with the input,
// and a report in the older form is converted on its model instead of being read as template
// bytes.
int Dump(std::span<const std::string> args) {
  return cli::Guard("template dump", [&] {
    const cli::Args a = cli::Parse(args, {{"--out", "-o", true}, {"--model", "-m", true}});
    if (a.help) {
      std::fputs(kDumpHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {"FILE.qlt"});
    const std::string path = a.positionals[0];
    session::CheckInputFile("template", path);
    const std::optional<std::string> out = a.Value("--out");
    if (out) output_file::RefuseInput(*out, {{path, "the template being dumped"}});
    // Such a report has no template bytes to load: it is converted on the model and the converted
    // template goes through the same Print.
    if (IsForeignReportPath(path)) {
      const std::optional<std::string> model = a.Value("--model");
      if (!model)
        throw cli::UsageError(path + " is a report to convert: give the model it names (--model MODEL)");
      return WithConvertedReport(path, *model, [&](CQLTTemplate& tmpl) { return Print(tmpl, path, out); });
    }
    std::vector<std::uint8_t> bytes;
    try {
      bytes = ReadWholeFile(path);
    } catch (const CFileException& e) {
      // Read failures carry the system's error number, shown as its text after the template's
      // path.
      throw cli::InputError("template " + path + ": " + SystemErrorText(e.m_nErrno));
    }
    // Only the process names and settings folder are set before loading; unlike Build and New, no
    // preferences are loaded here.
    session::PrepareProcess();
    // Without a host, section identifiers are read as our own 32-bit ones, which is what the
    // reference host writes.
    CQLTTemplate tmpl;
    // The file name is set before loading, from the stem and the qlt extension:
    // "reports/Sales.qlt" gives "Sales".
    tmpl.SetFileName(session::StemOf(path), "qlt");
    // A failed load returns kExitFailed without a message of its own here.
    if (!LoadTemplateBytes(tmpl, bytes.data(), bytes.size())) return cli::kExitFailed;

    return Print(tmpl, path, out);
  });
}

int Build(std::span<const std::string> args) {
  return cli::Guard("template build", [&] {
    const cli::Args a = cli::Parse(args, {{"--model", "-m", true}, {"--out", "-o", true}});
    if (a.help) {
      std::fputs(kBuildHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {"FILE.json"});
    const std::string jsonPath = a.positionals[0];
    // Without -o the output is the JSON file's stem plus .qlt in the current folder:
    // "forms/sales.json" gives "sales.qlt", not "forms/sales.qlt". An -o with another extension is
    // a usage error, and one with none gets .qlt.
    const std::string outPath = WithExtension(a.Value("--out").value_or(session::StemOf(jsonPath) + ".qlt"),
                                              {".qlt"}, "a template file's name ends in .qlt");

    const template_json::Json json = ReadJsonFile(jsonPath);
    // --model wins over the form's "model"; ModelNamedBy gives an empty string when the form names
    // none, and the template is then built without a model, so object types and properties can be
    // given only by id.
    const std::string modelPath = a.Value("--model").value_or(template_json::ModelNamedBy(json, jsonPath));
    // -o is compared with both inputs before anything is loaded or written.
    output_file::RefuseInput(outPath, {{jsonPath, "the JSON form being built"}, {modelPath, "the model"}});
    session::PrepareProcess();
    // Preferences are loaded before building because fields the form leaves out take their values.
    session::LoadPreferences();
    std::optional<modelhost::Model> model;
    if (!modelPath.empty()) {
      model = session::LoadModelFile(modelPath);
      // The model is finished before BuildTemplateFile looks up object types and properties in it.
      model->Finish();
    }
    // A negative result means saving failed; on success the printed path is absolute whatever form
    // -o had.
    if (BuildTemplateFile(json, jsonPath, model ? &*model : nullptr, outPath) < 0) return cli::kExitFailed;
    std::printf("template written to %s\n", session::AbsolutePath(outPath).c_str());
    return cli::kExitOk;
  });
}

int New(std::span<const std::string> args) {
  return cli::Guard("template new", [&] {
    const cli::Args a =
        cli::Parse(args, {{"--model", "-m", true}, {"--out", "-o", true}, {"--no-diagrams", nullptr, false}});
    if (a.help) {
      std::fputs(kNewHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {});
    const std::optional<std::string> modelPath = a.Value("--model");
    if (!modelPath) throw cli::UsageError("missing --model MODEL");
    std::optional<std::string> out = a.Value("--out");
    if (out) {
      // Only .json and .qlt are accepted; a name without an extension gets .json, so "-o sales"
      // writes the JSON form to "sales.json".
      out = WithExtension(*out, {".json", ".qlt"},
                          "the scaffold's name ends in .json (or .qlt for the built template)");
      output_file::RefuseInput(*out, {{*modelPath, "the model"}});
    }
    // No preferences are loaded unless a .qlt is built below.
    session::PrepareProcess();
    modelhost::Model model = session::LoadModelFile(*modelPath);
    model.Finish();

    // The form names its model relative to where it is written ("model" is read that way).
    const fs::path folder = session::AbsolutePath(out ? session::FolderOf(*out) : ".");
    std::string reference = fs::path(session::AbsolutePath(*modelPath)).lexically_relative(folder).string();
    // lexically_relative gives an empty path when no relative route exists, such as paths under
    // different root names; the absolute path is written then.
    if (reference.empty()) reference = session::AbsolutePath(*modelPath);
    // A server model is not a file path, so the form names it the way messages do, without its
    // password.
    if (session::IsServerModel(*modelPath)) reference = session::ShownModel(*modelPath);
    template_json::Json form;
    try {
      // The form is always made for HTML output; --no-diagrams leaves the diagrams out.
      form = default_template::Make(model, reference, "html", !a.Flag("--no-diagrams"));
    } catch (const template_json::FormError& e) {
      throw cli::InputError("model " + session::ShownModel(*modelPath) + ": " + e.what());
    }

    // A .qlt name builds the template at once from the form just made, loading the preferences
    // first since the builder fills left-out fields from them; the description passed as the JSON
    // path only names the source in error messages.
    if (out && out->ends_with(".qlt")) {
      session::LoadPreferences();
      if (BuildTemplateFile(form, "the default template of " + session::ShownModel(*modelPath), &model,
                            *out) < 0)
        return cli::kExitFailed;
      std::printf("template written to %s\n", session::AbsolutePath(*out).c_str());
    } else if (out) {
      output_file::Write(*out, template_json::Print(form));
      std::printf("template written to %s\n", session::AbsolutePath(*out).c_str());
    } else {
      // Without -o nothing but the JSON form goes to stdout: no "template written" line is
      // printed.
      output_file::WriteStdout(template_json::Print(form));
    }
    return cli::kExitOk;
  });
}

}  // namespace

template_json::Json ReadJsonFile(const std::string& path) {
  std::error_code ec;
  // The file's type is checked before it is read, so a folder, device or pipe is refused without
  // being opened; status follows symbolic links, so a link to a regular file is read.
  const fs::file_status status = fs::status(path, ec);
  if (!fs::exists(status)) throw cli::InputError(path + ": no such file");
  if (!fs::is_regular_file(status))
    throw cli::InputError(path + ": not a file (a folder, a device or a pipe)");
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadWholeFile(path);
  } catch (const CFileException& e) {
    throw cli::InputError(path + ": " + SystemErrorText(e.m_nErrno));
  }
  // JSON syntax errors and form errors from Parse both become input errors prefixed with the path.
  try {
    return template_json::Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const nlohmann::json::parse_error& e) {
    throw cli::InputError(path + ": not valid JSON: " + e.what());
  } catch (const template_json::FormError& e) {
    throw cli::InputError(path + ": " + e.what());
  }
}

int BuildTemplateFile(const template_json::Json& json, const std::string& jsonPath,
                      const modelhost::Model* pModel, const std::string& outPath) {
  // Example: "out/Sales.qlt" run in /w sets the reports folder to "/w/out/" and the stem to
  // "Sales", so Save writes /w/out/Sales.qlt.
  const std::string absolute = session::AbsolutePath(outPath);
  // Saving writes the reports folder's file named by the title, always with the extension qlt.
  g_strReportDirectory = WithTrailingSlash(session::FolderOf(absolute));
  CQLTTemplate tmpl;
  tmpl.SetFileName(session::StemOf(absolute), "qlt");
  try {
    // Errors in the form name jsonPath, which for New is a description of the default template
    // rather than a file.
    template_json::FromJson(json, tmpl, pModel);
  } catch (const template_json::FormError& e) {
    throw cli::InputError(jsonPath + ": " + e.what());
  }
  if (!tmpl.Save(0)) return -1;
  // On success the template's output type is returned; callers treat only negative values as
  // failure.
  return tmpl.GetOutputType();
}

// Known subcommands are dispatched before any Guard here and each runs under its own; only help
// and a missing or unknown word are handled under "template".
int Template(std::span<const std::string> args) {
  if (!args.empty() && args[0] == "new") return New(args.subspan(1));
  if (!args.empty() && args[0] == "dump") return Dump(args.subspan(1));
  if (!args.empty() && args[0] == "build") return Build(args.subspan(1));
  if (!args.empty() && args[0] == "convert") return ConvertReport(args.subspan(1));
  return cli::Guard("template", [&] {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    if (args.empty()) throw cli::UsageError("missing new, dump, build or convert");
    throw cli::UsageError("unknown subcommand '" + args[0] + "' (new, dump, build or convert)");
  });
}

}  // namespace commands
