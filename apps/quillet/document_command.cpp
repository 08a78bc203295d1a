// quillet document MODEL [--format html|rtf|text|pdf|markdown] [--out DIR] [--no-diagrams] [--no-open]
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/default_template.h"
#include "apps/quillet/session.h"
#include "quillet/library/direct_run.h"
#include "quillet/platform/temporary_registry.h"
#include "quillet/platform/ui_services.h"
#include "quillet/template/output_type.h"

namespace commands {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHelp =
    "Usage: quillet document MODEL [--format html|rtf|text|pdf|markdown] [--out DIR]\n"
    "                        [--no-diagrams] [--no-open]\n"
    "\n"
    "Documents a whole model in one step, with its default template: one section per object\n"
    "type that has objects, every plain property that an object fills a column (long texts\n"
    "last), every nested collection that holds objects a nested table, objects in name order,\n"
    "contents and index on, fonts and colours from the preferences, the document titled with\n"
    "the model's name. For a database schema (SQLite, PostgreSQL) in HTML, RTF or PDF, the\n"
    "diagram of the whole schema and its groups of tables comes first, and the diagram of each\n"
    "table with a foreign key last. 'quillet template new --model MODEL' writes that template,\n"
    "to trim it and run it with 'quillet run'.\n"
    "\n"
    "  -f, --format TYPE   html (the default), rtf, text, pdf or markdown; csv and txt name text,\n"
    "                      md names markdown (a type\n"
    "                      this build cannot write yet fails with a message)\n"
    "  -o, --out DIR       the folder the report is written to (default: ./NAME-docs, NAME\n"
    "                      being the model's name)\n"
    "      --no-diagrams   leave the diagrams out\n"
    "      --no-open       do not open the report in the desktop's viewer (also QUILLET_OPEN=none)\n"
    "  -h, --help          show this help\n"
    "\n"
    "Exit status: 0 the report was written, 1 the run failed or was cancelled (Ctrl-C), 2 bad\n"
    "usage or input (unknown option or format, a model that is missing or cannot be read).\n";

// A folder of our own for the template of one run, removed with what we put in it: the run
// reads its template from a file, and the user's folders get nothing they did not ask for.
class CTemporaryFolder {
 public:
  CTemporaryFolder() {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "quillet-document-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("cannot make a temporary folder in " + base.string() + ": " +
                               SystemErrorText(errno));
    m_path = pattern;
    m_registration = CTemporaryRegistration(CTemporaryRegistration::Kind::kFolder, m_path);
  }
  ~CTemporaryFolder() {
    for (const std::string& file : m_files) ::unlink(file.c_str());
    ::rmdir(m_path.c_str());  // fails, and keeps the folder, when someone else put a file there
  }
  CTemporaryFolder(const CTemporaryFolder&) = delete;
  CTemporaryFolder& operator=(const CTemporaryFolder&) = delete;

  // The path of a file in the folder, removed with it.
  std::string File(const std::string& name) {
    m_files.push_back(m_path + "/" + name);
    return m_files.back();
  }

 private:
  std::string m_path;
  std::vector<std::string> m_files;
  CTemporaryRegistration m_registration;  // a process that must end at once removes it too
};

}  // namespace

int Document(std::span<const std::string> args) {
  return cli::Guard("document", [&] {
    const cli::Args a = cli::Parse(args, {{"--format", "-f", true},
                                          {"--out", "-o", true},
                                          {"--no-diagrams", nullptr, false},
                                          {"--no-open", nullptr, false}});
    if (a.help) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {"MODEL"});
    const std::string modelPath = a.positionals[0];
    const std::string format = a.Value("--format").value_or("html");
    if (!OutputTypeOfWord(format))
      throw cli::UsageError("unknown format '" + format + "' (" + OutputTypeWordList() + ")");
    const std::optional<std::string> out = a.Value("--out");
    if (out && out->empty()) throw cli::UsageError("--out needs a folder");

    session::PrepareProcess();
    session::LoadPreferences();
    session::ModelSession model(modelPath);
    const modelhost::Model& m = model.Model();
    // The report's files are named after the model, as its title is.
    const std::string stem = default_template::FileStem(m.name.empty() ? session::StemOf(modelPath) : m.name);

    template_json::Json form;
    try {
      form = default_template::Make(m, "", format, !a.Flag("--no-diagrams"));
    } catch (const template_json::FormError& e) {
      throw cli::InputError("model " + session::ShownModel(modelPath) + ": " + e.what());
    }
    // A run without sections would write nothing and could only say that it did not.
    if (form["sections"].empty())
      throw cli::InputError("model " + session::ShownModel(modelPath) +
                            ": nothing to document (no object type of it has objects)");
    CTemporaryFolder temporary;
    const std::string templatePath = temporary.File(stem + ".qlt");
    // Messages name the template by what it is: its file is temporary and gone after the run.
    const std::string subject = "the default template of " + session::ShownModel(modelPath);
    if (BuildTemplateFile(form, subject, &m, templatePath) < 0) return cli::kExitFailed;

    // The host remembers the folder of the template last run; a temporary one is not worth it.
    const CString remembered = model.Interface().GetReportDirectory();
    RunRequest request;
    request.templatePath = templatePath;
    request.outFolder = out.value_or(stem + "-docs");
    request.bOpen = !a.Flag("--no-open");
    request.subject = subject;
    const int nStatus = RunConnected(request);
    model.Interface().SetReportDirectory(remembered);
    return nStatus;
  });
}

}  // namespace commands
