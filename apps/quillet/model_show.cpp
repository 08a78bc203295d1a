// quillet model show MODEL
#include <cstdio>
#include <set>
#include <string>

#include "apps/quillet/cli.h"
#include "apps/quillet/commands.h"
#include "apps/quillet/session.h"

namespace commands {

namespace {

constexpr const char* kHelp =
    "Usage: quillet model show MODEL\n"
    "\n"
    "Prints what a model offers templates: its categories, their object types (name, id, whether\n"
    "its sections are pictures, how many objects it has) and each type's property tree (name,\n"
    "id, kind, value type, exclusive). Templates name object types and properties by these\n"
    "names or ids.\n"
    "\n"
    "MODEL is a SQLite database, an SQL script or a JSON model document.\n"
    "Exit status: 0 done, 2 bad usage or a model that cannot be read.\n";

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

void PrintProperty(const modelhost::Property& p, int nDepth) {
  std::string line(static_cast<std::size_t>(nDepth) * 2, ' ');
  line += p.name + " (id " + std::to_string(p.id) + ") ";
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
  std::printf("%s\n", line.c_str());
  for (const modelhost::Property& child : p.children) PrintProperty(child, nDepth + 1);
}

void PrintType(const modelhost::ObjectType& type, int nDepth) {
  const std::string indent(static_cast<std::size_t>(nDepth) * 2, ' ');
  const std::size_t nObjects = type.objects.size();
  std::printf("%sobject type %s (id %d)%s: %zu object%s\n", indent.c_str(), type.name.c_str(), type.id,
              type.picture ? ", picture" : "", nObjects, nObjects == 1 ? "" : "s");
  for (const modelhost::Property& p : type.root.children) PrintProperty(p, nDepth + 1);
}

int Show(std::span<const std::string> args) {
  return cli::Guard("model show", [&] {
    const cli::Args a = cli::Parse(args, {});
    if (a.help) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    cli::ExpectPositionals(a, {"MODEL"});
    modelhost::Model model = session::LoadModelFile(a.positionals[0]);
    model.Index();

    std::printf("model %s\n", model.name.c_str());
    std::set<std::int32_t> shown;
    for (const modelhost::Category& category : model.categories) {
      std::printf("category %s (id %d)\n", category.name.c_str(), category.id);
      for (std::int32_t id : category.typeIds) {
        if (const modelhost::ObjectType* type = model.FindType(id)) {
          PrintType(*type, 1);
          shown.insert(id);
        }
      }
    }
    bool bHeading = false;
    for (const modelhost::ObjectType& type : model.types) {
      if (shown.count(type.id)) continue;
      if (!bHeading) std::printf("without a category\n");
      bHeading = true;
      PrintType(type, 1);
    }
    return cli::kExitOk;
  });
}

}  // namespace

int Model(std::span<const std::string> args) {
  if (!args.empty() && args[0] == "show") return Show(args.subspan(1));
  return cli::Guard("model", [&] {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
      std::fputs(kHelp, stdout);
      return cli::kExitOk;
    }
    if (args.empty()) throw cli::UsageError("missing show");
    throw cli::UsageError("unknown subcommand '" + args[0] + "' (show)");
  });
}

}  // namespace commands
