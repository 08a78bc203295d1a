/*
 * Runs qpdf and the poppler-utils readers as child processes and turns their output into data the
 * PDF tests check. RunTool is the one path to a tool: it spawns a program found on PATH, collects
 * its standard output (and, if asked, its errors) through a pipe, and returns the output with the
 * exit status. The other functions build argument lists for it and parse the text or JSON it
 * returns. HaveReaders lets tests skip when the tools are missing. ReadNavigation maps page
 * objects to 1-based positions and resolves outline entries, named destinations and links through
 * that map.
 */
#include "tests/pdf/pdf_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

// Passed to posix_spawnp so that the child inherits the test process's environment.
extern char** environ;

namespace pdftest {

// On a pipe or spawn failure, result is returned just as it was constructed. The child's stdout
// goes to the pipe, and its stderr either joins stdout or goes to /dev/null.
ToolResult RunTool(const std::vector<std::string>& argv, bool withErrors) {
  ToolResult result;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  // The child drops its copy of the read end, leaving the parent as the pipe's only reader.
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  if (withErrors)
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  else
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  // posix_spawnp takes char* const*. The pointers stay valid because argv is held by the caller
  // for the whole call.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return result;
  }
  // The pipe is drained to end of file before waitpid, so a child writing more than the pipe holds
  // is not left blocked.
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    result.out.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal reports -1, which keeps it apart from any exit code.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// An unset PATH is searched as empty and gives false, and empty PATH entries are skipped.
bool HaveTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':'))
    if (!folder.empty() && ::access((folder + "/" + name).c_str(), X_OK) == 0) return true;
  return false;
}

bool HaveReaders() {
  return HaveTool("qpdf") && HaveTool("pdftotext") && HaveTool("pdffonts") && HaveTool("pdfinfo");
}

std::string PageText(const std::string& pdf, int page) {
  std::string p = std::to_string(page);
  // Setting -f and -l to the same page limits extraction to that page, and "-" sends the text to
  // stdout.
  return RunTool({"pdftotext", "-q", "-enc", "UTF-8", "-f", p, "-l", p, pdf, "-"}).out;
}

int PageCount(const std::string& pdf) {
  std::string pages = InfoField(pdf, "Pages");
  // pdfinfo printing no Pages line, for example because it failed, gives -1.
  return pages.empty() ? -1 : std::atoi(pages.c_str());
}

bool QpdfCheck(const std::string& pdf, std::string& report) {
  ToolResult result = RunTool({"qpdf", "--check", pdf}, true);
  report = result.out;
  // Errors are merged into report. A zero exit still fails the check if any "WARNING" appears.
  return result.status == 0 && result.out.find("WARNING") == std::string::npos;
}

std::vector<FontRow> Fonts(const std::string& pdf) {
  std::vector<FontRow> rows;
  std::stringstream lines(RunTool({"pdffonts", pdf}).out);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // The columns are counted from the end of the line, because the type may be one or two words.
    // With emb sub uni id gen last, rest[size-5] is emb and rest[size-4] is sub.
    if (++number <= 2) continue;  // heading and rule
    std::stringstream fields(line);
    FontRow row;
    fields >> row.name;
    std::vector<std::string> rest;
    std::string field;
    while (fields >> field) rest.push_back(field);
    // ... type [subtype] encoding emb sub uni object-id generation
    if (rest.size() < 6) continue;
    row.embedded = rest[rest.size() - 5] == "yes";
    row.subset = rest[rest.size() - 4] == "yes";
    rows.push_back(row);
  }
  return rows;
}

std::string InfoField(const std::string& pdf, const std::string& field) {
  std::stringstream lines(RunTool({"pdfinfo", "-enc", "UTF-8", pdf}).out);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(field + ":", 0) == 0) {
      // rfind at 0 tests for the prefix "Field:". In "Pages:   5", the spaces after the colon are
      // skipped, giving "5".
      std::size_t start = line.find_first_not_of(' ', field.size() + 1);
      return start == std::string::npos ? "" : line.substr(start);
    }
  return "";
}

namespace {

using nlohmann::json;

// Strings in qpdf's JSON carry a prefix: "u:" for text, "b:" for bytes.
std::string Text(const json& value) {
  std::string s = value.get<std::string>();
  // Any string whose second character is ':' loses two characters, so "u:Index" becomes "Index".
  return s.size() >= 2 && s[1] == ':' ? s.substr(2) : s;
}

const json& Object(const json& objects, const std::string& ref) {
  static const json none;
  auto it = objects.find("obj:" + ref);
  // A missing object yields a static null json. Callers can then use contains and value on it
  // without a check, and the reference stays valid.
  if (it == objects.end()) return none;
  return it->contains("value") ? (*it)["value"] : *it;
}

}  // namespace

Navigation ReadNavigation(const std::string& pdf) {
  Navigation navigation;
  // Parsing with exceptions off turns empty or invalid output into a discarded value, which
  // returns an empty Navigation.
  json document = json::parse(RunTool({"qpdf", "--json", pdf}).out, nullptr, false);
  if (document.is_discarded()) return navigation;
  const json& objects = document["qpdf"][1];
  std::map<std::string, int> pageOf;
  for (const json& page : document["pages"])
    pageOf[page["object"].get<std::string>()] = page["pageposfrom1"].get<int>();

  // Outline: qpdf resolves each entry's page.
  std::vector<std::pair<const json*, int>> stack;
  // Roots and kids are pushed in reverse, so popping from the back gives pre-order: a parent, then
  // its children, then the next sibling. An entry without destpageposfrom1 gets page 0.
  for (auto it = document["outlines"].rbegin(); it != document["outlines"].rend(); ++it)
    stack.push_back({&*it, 0});
  while (!stack.empty()) {
    auto [entry, depth] = stack.back();
    stack.pop_back();
    navigation.outline.push_back(
        {(*entry)["title"].get<std::string>(), (*entry).value("destpageposfrom1", 0), depth});
    const json& kids = (*entry)["kids"];
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back({&*it, depth + 1});
  }

  // Named destinations: the catalog's name tree.
  for (const auto& [key, object] : objects.items()) {
    const json& value = object.contains("value") ? object["value"] : object;
    // Every object is scanned for the catalog. /Names and /Dests may be inline or a reference
    // string.
    if (!value.is_object() || value.value("/Type", "") != "/Catalog" || !value.contains("/Names")) continue;
    const json& names =
        value["/Names"].is_string() ? Object(objects, value["/Names"].get<std::string>()) : value["/Names"];
    if (!names.contains("/Dests")) continue;
    std::vector<const json*> nodes{names["/Dests"].is_string()
                                       ? &Object(objects, names["/Dests"].get<std::string>())
                                       : &names["/Dests"]};
    while (!nodes.empty()) {
      const json& node = *nodes.back();
      nodes.pop_back();
      if (node.contains("/Kids"))
        for (const json& kid : node["/Kids"]) nodes.push_back(&Object(objects, kid.get<std::string>()));
      if (node.contains("/Names")) {
        const json& pairs = node["/Names"];
        // Leaves hold alternating name and destination, and a trailing odd item is ignored. The
        // destination may be an array or a dictionary with /D, and its first element is the page
        // reference. pageOf[] gives 0 for an unknown page.
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
          const json& dest =
              pairs[i + 1].is_string() ? Object(objects, pairs[i + 1].get<std::string>()) : pairs[i + 1];
          const json& array = dest.is_object() && dest.contains("/D") ? dest["/D"] : dest;
          if (array.is_array() && !array.empty())
            navigation.destinations[Text(pairs[i])] = pageOf[array[0].get<std::string>()];
        }
      }
    }
  }

  // Links on every page.
  for (const json& page : document["pages"]) {
    const json& pageObject = Object(objects, page["object"].get<std::string>());
    if (!pageObject.contains("/Annots")) continue;
    const json& annots = pageObject["/Annots"].is_string()
                             ? Object(objects, pageObject["/Annots"].get<std::string>())
                             : pageObject["/Annots"];
    for (const json& ref : annots) {
      const json& annot = ref.is_string() ? Object(objects, ref.get<std::string>()) : ref;
      if (annot.value("/Subtype", "") != "/Link") continue;
      LinkAnnotation link;
      link.page = page["pageposfrom1"].get<int>();
      for (int i = 0; i < 4; ++i) link.rect[i] = annot["/Rect"][i].get<double>();
      if (annot.contains("/Dest")) {
        const json& dest = annot["/Dest"];
        if (dest.is_array())
          link.targetPage = pageOf[dest[0].get<std::string>()];
        else if (auto it = navigation.destinations.find(Text(dest)); it != navigation.destinations.end())
          link.targetPage = it->second;
      }
      navigation.links.push_back(link);
    }
  }
  return navigation;
}

}  // namespace pdftest
