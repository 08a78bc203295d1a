// quillet model show MODEL
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/session.h"
#include "modelhost/diagram/diagram_pictures.h"

namespace commands {

namespace {

// Printed for both "model show --help" and "model --help".
constexpr const char* kHelp =
    "Usage: quillet model show MODEL\n"
    "\n"
    "Prints what a model offers templates: its categories, their object types (name, id, how\n"
    "many objects it has, or, for a type whose sections are pictures, how many pictures it\n"
    "draws) and each type's property tree (name, id, kind, value type, exclusive). Templates\n"
    "name object types and properties by these names or ids.\n"
    "\n"
    "MODEL is a SQLite database, an SQL script or a JSON model document.\n"
    "\n"
    "      --script-time-limit SECONDS  stop an SQL script that runs longer (default 120; 0: none)\n"
    "      --script-memory-limit MIB    stop an SQL script that needs more memory (default 1024;\n"
    "                                   0: none)\n"
    "Exit status: 0 done, 1 cancelled (Ctrl-C), 2 bad usage or a model that cannot be read.\n";

// Any value type not listed here, including future ones, prints as "other" rather than failing.
const char* ValueTypeName(int nType) {
  switch (nType) {
    case modelhost::kValueInteger:
      return "integer";
    case modelhost::kValueReal:
      return "real";
    case modelhost::kValueText:
      return "text";
    case modelhost::kValueBoolean:
      return "boolean";
    case modelhost::kValueDate:
      return "date";
    case modelhost::kValueNested:
      return "nested";
    default:
      return "other";
  }
}

// One line per property, indented by depth; a tree is walked with a stack of its open nodes, so
// no depth of nesting can exhaust the program's stack.
void PrintProperties(const modelhost::Property& root, int nDepth) {
  // Each entry holds an open node and the index of its next child to print. The root itself is
  // never printed; its children start at depth nDepth.
  std::vector<std::pair<const modelhost::Property*, std::size_t>> open{{&root, 0}};
  std::string line;
  while (!open.empty()) {
    // node and next refer into the vector, so they are taken anew on every pass: the emplace_back
    // below may move its storage.
    auto& [node, next] = open.back();
    if (next == node->children.size()) {
      open.pop_back();
      continue;
    }
    const modelhost::Property& p = node->children[next++];
    // open.size() is 1 for the root's children. With nDepth 2, a root child gets 4 spaces and a
    // grandchild, with 2 entries open, gets (2 + 2 - 1) * 2 = 6.
    line.assign(static_cast<std::size_t>(nDepth + static_cast<int>(open.size()) - 1) * 2, ' ');
    line += cli::Shown(p.name) + " (id " + std::to_string(p.id) + ") ";
    switch (p.kind) {
      case modelhost::Property::Leaf:
        line += std::string("property, ") + ValueTypeName(p.valueType);
        break;
      case modelhost::Property::Nested:
        line += "nested";
        break;
      case modelhost::Property::Group:
        line += "group";
        break;
    }
    if (p.exclusive) line += ", exclusive";
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Pushing a property right after printing it gives pre-order: its children print under it
    // before its next sibling.
    if (!p.children.empty()) open.emplace_back(&p, 0);
  }
}

void PrintType(const modelhost::Model& model, const modelhost::ObjectType& type, int nDepth) {
  const std::string indent(static_cast<std::size_t>(nDepth) * 2, ' ');
  // Picture types report how many diagrams they would draw instead of an object count.
  if (type.picture) {
    // A picture type has no objects of its own: its sections draw one picture per diagram (the
    // model's own, or those its schema's tables make, which counting finds without drawing).
    const std::size_t nPictures = modelhost::DiagramsOf(model, type).size();
    std::printf("%sobject type %s (id %d), picture: %zu picture%s\n", indent.c_str(),
                cli::Shown(type.name).c_str(), type.id, nPictures, nPictures == 1 ? "" : "s");
  } else {
    // Counting the objects reads them, and only them.
    const std::size_t nObjects = model.Objects(type).Size();
    std::printf("%sobject type %s (id %d): %zu object%s\n", indent.c_str(), cli::Shown(type.name).c_str(),
                type.id, nObjects, nObjects == 1 ? "" : "s");
  }
  PrintProperties(type.root, nDepth + 1);
}

int Show(std::span<const std::string> args) {
  return cli::Guard("model show", [&] {
    const cli::Args a = cli::Parse(args, {});
    if (a.help) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {"MODEL"});
    // The model is also handed to session::KeepUntilExit, so it stays alive after Show returns.
    const auto kept = std::make_shared<const modelhost::Model>(session::LoadModelFile(a.positionals[0]));
    session::KeepUntilExit(kept);
    const modelhost::Model& model = *kept;

    std::printf("model %s\n", cli::Shown(model.name).c_str());
    // Type ids printed under categories. A type listed in two categories prints under each, and an
    // id with no type is skipped and not recorded.
    std::set<std::int32_t> shown;
    for (const modelhost::Category& category : model.categories) {
      std::printf("category %s (id %d)\n", cli::Shown(category.name).c_str(), category.id);
      for (std::int32_t id : category.typeIds) {
        if (const modelhost::ObjectType* type = model.FindType(id)) {
          PrintType(model, *type, 1);
          shown.insert(id);
        }
      }
    }
    // The heading prints once, before the first uncategorised type, and not at all when every type
    // has a category.
    bool bHeading = false;
    for (const modelhost::ObjectType& type : model.types) {
      if (shown.count(type.id)) continue;
      if (!bHeading) std::printf("without a category\n");
      bHeading = true;
      PrintType(model, type, 1);
    }
    // printf results are not checked above; a failed write anywhere shows up here through the
    // flush or the stream's error flag.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      throw std::runtime_error(std::string("cannot write the output: ") + std::strerror(errno));
    return cli::kExitOk;
  });
}

}  // namespace

// "show" goes straight to Show, whose own guard names the command "model show". Everything else,
// including help, is handled under the "model" name.
int Model(std::span<const std::string> args) {
  if (!args.empty() && args[0] == "show") return Show(args.subspan(1));
  return cli::Guard("model", [&] {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    // No subcommand and an unknown one are both usage errors (exit 2), unlike help.
    if (args.empty()) throw cli::UsageError("missing show");
    throw cli::UsageError("unknown subcommand '" + args[0] + "' (show)");
  });
}

}  // namespace commands
