// A small host of its own: it holds a lending library's catalogue in memory, hands it to Quillet
// through the host classes and runs one report template directly, as a modelling application's
// "Run report" command would.
//
//   example-host TEMPLATE.qlt
//
// The report goes where the template says (by default a folder named after the template, beside
// it). Quillet keeps its preferences in $XDG_CONFIG_HOME/quillet-example-host (default
// ~/.config/quillet-example-host).
#include <quillet/exports.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host.h"

namespace {

example::ModelInterface* g_pModel = nullptr;

// Quillet calls the factory at the start of every StartQLT; the host keeps the object.
CQLTModelObjectInterface* ModelFactory() { return g_pModel; }

std::string SettingsFolder() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
    return std::string(config) + "/quillet-example-host";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.config/quillet-example-host";
  return ".quillet-example-host";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: example-host TEMPLATE.qlt\n");
    return 2;
  }
  example::ModelInterface model(example::LibraryModel());
  g_pModel = &model;
  // A direct run returns 1 whatever happens; whether the report was written is asked after it.
  StartQLT(&ModelFactory, TRUE, argv[1], SettingsFolder());
  g_pModel = nullptr;
  if (!QLTLastRunResult()) {
    std::fprintf(stderr, "example-host: no report was written for %s\n", argv[1]);
    return 1;
  }
  std::printf("report written for %s\n", argv[1]);
  return 0;
}
