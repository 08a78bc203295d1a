#include "tests/fake_ui/scripted_ui.h"

namespace {

// Records into the services that made it, so a test can read every step after the view is gone.
class CScriptedProgressView : public CProgressView {
 public:
  explicit CScriptedProgressView(CScriptedUIServices& services) : m_services(services) {}

  void SetRange(int nLower, int nUpper) override {
    m_services.nProgressLower = nLower;
    m_services.nProgressUpper = nUpper;
  }
  void SetPos(int nPos) override { m_services.nProgressPos = nPos; }
  void SetStatus(const CString& text) override { m_services.statusTexts.push_back(text); }

  bool Pump() override {
    if (++m_services.nPumps == m_services.nCancelAtPump) return true;
    int nAfter = m_services.nCancelAfterStatus;
    if (nAfter < 0 || m_services.statusTexts.size() < static_cast<std::size_t>(nAfter)) return false;
    // The request is made once, as a user clicks Cancel once; clearing the trigger keeps later
    // Pumps (and later progress views) from seeing it again.
    m_services.nCancelAfterStatus = -1;
    return true;
  }

 private:
  CScriptedUIServices& m_services;
};

}  // namespace

int CScriptedUIServices::MessageBox(const CString& text, MsgButtons buttons, MsgIcon icon) {
  int nAnswer = SafeAnswer(buttons);
  if (!answers.empty()) {
    nAnswer = answers.front();
    answers.pop_front();
  }
  messages.push_back({text, buttons, icon, nAnswer});
  return nAnswer;
}

std::unique_ptr<CProgressView> CScriptedUIServices::CreateProgressView(const CString& /*title*/) {
  ++nProgressViews;
  return std::make_unique<CScriptedProgressView>(*this);
}

void CScriptedUIServices::ShowErrors(const CString& /*title*/, const CString& text) {
  shownErrors.push_back(text);
}

std::optional<CString> CScriptedUIServices::ChooseFolder(const CString& /*prompt*/,
                                                         const CString& /*initialFolder*/) {
  if (folders.empty()) return std::nullopt;
  std::optional<CString> folder = std::move(folders.front());
  folders.pop_front();
  return folder;
}
