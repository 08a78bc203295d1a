// The run's progress window: a bar advanced once per status text, and a Cancel request that the
// run driver notices between sections.
#pragma once

#include <memory>

#include "quillet/platform/ui_services.h"

class CQLTRunProgress {
 public:
  enum { kRunning = 1, kCancelled = 2 };
  static constexpr int kDialogId = 198;

  CQLTRunProgress();
  ~CQLTRunProgress();
  CQLTRunProgress(const CQLTRunProgress&) = delete;
  CQLTRunProgress& operator=(const CQLTRunProgress&) = delete;

  // Creates the window (through the user-interface services in use).
  void Create();
  // The bar's range lo .. hi, its step, and its position at lo.
  void SetRange(int nLower, int nUpper, int nStep);
  // Advances the bar by one step, then shows text.
  void SetText(const CString& text);
  // Lets the window handle what is waiting; a Cancel request there marks the run cancelled.
  void Pump();
  int GetState() const { return m_nState; }
  // What the Cancel button does.
  void Cancel() { m_nState = kCancelled; }

  int GetPos() const { return m_nPos; }
  int GetUpper() const { return m_nUpper; }

 private:
  std::unique_ptr<CProgressView> m_pView;
  int m_nState = kRunning;
  int m_nLower = 0, m_nUpper = 100, m_nStep = 1, m_nPos = 0;
};
