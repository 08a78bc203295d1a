// What the template browser's controller needs of its window. The desktop's dialog implements it
// (quillet/ui/wx/browser_window.*), the tests a fake. Defined wholly here: the desktop object
// implements it without reaching the library's symbols.
#pragma once

#include <vector>

#include "quillet/win_types.h"

class CBrowserView {
 public:
  // The "Available Templates:" list: replaced whole, or one entry removed.
  virtual void SetTemplateNames(const std::vector<CString>& names) = 0;
  virtual void RemoveTemplateName(int nIndex) = 0;
  // The selected entry; -1 when none.
  virtual int GetSelectedTemplate() = 0;
  // The read-only "Report Template Definition:" box.
  virtual void SetDefinition(const CString& text) = 0;
  // The "Output Type:" combo box: its items (item i is output type i) and the selected one.
  virtual void SetOutputTypeNames(const std::vector<CString>& names) = 0;
  virtual void SelectOutputType(int nIndex) = 0;
  virtual int GetSelectedOutputType() = 0;
  // The "Directory: " line.
  virtual void SetDirectoryText(const CString& text) = 0;
  virtual void EnableControl(int nId, bool bEnable) = 0;
  // The whole window, disabled while a run or the editor has the user's attention.
  virtual void EnableWindow(bool bEnable) = 0;
  // Brings the window to the front and gives it the focus.
  virtual void Activate() = 0;

 protected:
  ~CBrowserView() = default;
};
