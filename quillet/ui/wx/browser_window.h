// The template browser's window ("Report Templates"): the controls of the dialog, forwarding
// every event to the controller (CQLTBrowser), which decides what happens.
#pragma once

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "quillet/ui/browser_controller.h"
#include "quillet/ui/browser_view.h"
#include "quillet/ui/wx/app_base_dialog.h"

// Both the toolkit dialog (for the help context and dialog units) and the browser's view
// interface, whose methods the controller calls.
class CWxBrowserWindow : public QLTBaseDialog, public CBrowserView {
 public:
  CWxBrowserWindow(wxWindow* pParent, CQLTBrowser& controller);
  ~CWxBrowserWindow() override;

  void SetTemplateNames(const std::vector<CString>& names) override;
  void RemoveTemplateName(int nIndex) override;
  int GetSelectedTemplate() override;
  void SetDefinition(const CString& text) override;
  void SetOutputTypeNames(const std::vector<CString>& names) override;
  void SelectOutputType(int nIndex) override;
  int GetSelectedOutputType() override;
  void SetDirectoryText(const CString& text) override;
  void EnableControl(int nId, bool bEnable) override;
  void EnableWindow(bool bEnable) override;
  void Activate() override;

 private:
  // Handles Delete and Enter for the template list.
  void OnKey(wxKeyEvent& event);

  // The controller outlives the window. The window holds only a reference to it and detaches in
  // its destructor.
  CQLTBrowser& m_controller;
  // Child controls owned by the dialog; they are set in the constructor and stay valid for the
  // dialog's lifetime.
  wxListBox* m_pTemplates;
  wxTextCtrl* m_pDefinition;
  wxChoice* m_pOutputType;
  wxStaticText* m_pDirectory;
};
