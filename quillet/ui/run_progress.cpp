/*
 * Keeps the bar's range, step and position itself and mirrors them into a progress view only when
 * Create has made one, so the calls work without a window. Pump turns a true result from the
 * view's Pump into the cancelled state.
 */
#include "quillet/ui/run_progress.h"

#include <algorithm>

#include "quillet/host/model_host.h"

namespace {
constexpr const char* kTitle = "Quillet Running";
}

CQLTRunProgress::CQLTRunProgress() = default;
CQLTRunProgress::~CQLTRunProgress() = default;

void CQLTRunProgress::Create() {
  m_pView = UIServices().CreateProgressView(kTitle);
  WriteHelpContext(kDialogId);
}

void CQLTRunProgress::SetRange(int nLower, int nUpper, int nStep) {
  m_nLower = nLower;
  m_nUpper = nUpper;
  m_nStep = nStep;
  m_nPos = nLower;
  if (m_pView) {
    m_pView->SetRange(nLower, nUpper);
    m_pView->SetPos(m_nPos);
  }
}

void CQLTRunProgress::SetText(const CString& text) {
  // A bar stops at its ends, as the desktop's progress bars do.
  m_nPos = std::clamp(m_nPos + m_nStep, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
  if (m_pView) {
    m_pView->SetPos(m_nPos);
    m_pView->SetStatus(text);
  }
}

void CQLTRunProgress::Pump() {
  if (m_pView && m_pView->Pump()) Cancel();
}
