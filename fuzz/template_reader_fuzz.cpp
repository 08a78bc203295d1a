// Drives the template reader with arbitrary bytes. Beyond "no crash, no leak, no hang" it checks
// that whatever loads writes back into a file that loads again, and that writing and reading
// settle: the second rewrite equals the first. (A single rewrite may still move nodes: children
// name their parent by identifier, so a damaged tree with repeated identifiers reads back with
// the children under the first node of that identifier.)
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "quillet/archive.h"
#include "quillet/template/template.h"
#include "quillet/template/template_file.h"
#include "tests/fake_ui/scripted_ui.h"

namespace {
CScriptedUIServices* InstallQuietServices() {
  auto* ui = new CScriptedUIServices;
  SetUIServices(std::unique_ptr<CUIServices>(ui));
  return ui;
}
std::vector<std::uint8_t> Write(const CQLTTemplate& t) {
  CArchive ar;
  WriteTemplateFile(ar, t);
  return ar.Bytes();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CScriptedUIServices* ui = InstallQuietServices();
  ui->messages.clear();
  CQLTTemplate first;
  if (!LoadTemplateBytes(first, data, size)) return 0;

  const std::vector<std::uint8_t> once = Write(first);
  CQLTTemplate second;
  if (!LoadTemplateBytes(second, once.data(), once.size())) std::abort();  // we wrote what we cannot read
  const std::vector<std::uint8_t> twice = Write(second);
  CQLTTemplate third;
  if (!LoadTemplateBytes(third, twice.data(), twice.size())) std::abort();
  if (Write(third) != twice) std::abort();  // writing and reading do not settle
  return 0;
}
