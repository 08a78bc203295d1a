// Drives the preferences reader with arbitrary bytes: no crash, leak or hang, and whatever loads
// writes a file that loads into the same record.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "quillet/template/preferences.h"
#include "tests/fake_ui/scripted_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static CScriptedUIServices* ui = [] {
    auto* p = new CScriptedUIServices;
    SetUIServices(std::unique_ptr<CUIServices>(p));
    return p;
  }();
  ui->messages.clear();
  CQLTPreferences prefs;
  if (!prefs.LoadBytes(data, size)) return 0;
  const std::vector<std::uint8_t> written = prefs.ToBytes();
  CQLTPreferences again;
  if (!again.LoadBytes(written.data(), written.size())) std::abort();
  if (again.ToBytes() != written) std::abort();
  return 0;
}
