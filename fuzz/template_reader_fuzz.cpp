// Drives the template reader with arbitrary bytes. Beyond "no crash, no leak, no hang" it checks
// that whatever loads writes back into a file that loads into the same bytes again.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "quillet/platform/archive.h"
#include "quillet/platform/scripted_ui.h"
#include "quillet/template/template.h"
#include "quillet/template/template_file.h"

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

  const std::vector<std::uint8_t> written = Write(first);
  CQLTTemplate second;
  if (!LoadTemplateBytes(second, written.data(), written.size())) std::abort();  // we wrote what we cannot read
  if (Write(second) != written) std::abort();                                   // the round trip changed it
  return 0;
}
