// The template browser ("Report Templates"): lists the templates and foreign reports of the
// reports folder, shows the selected template's definition and output type, and creates, edits,
// removes and runs templates. This controller holds the rules; the window (CBrowserView) only
// shows and forwards. Its handlers are virtual because the desktop's window, in a shared object of
// its own, reaches them only through virtual calls.
#pragma once

#include <vector>

#include "quillet/ui/browser_view.h"
#include "quillet/win_types.h"

class CQLTBrowser {
 public:
  enum {
    kDialogId = 157,
    IDC_TEMPLATES = 1030,
    IDC_DEFINITION = 1036,
    IDC_OUTPUT_TYPE = 1081,
    IDC_DIRECTORY = 1073,
    IDC_NEW = 1027,
    IDC_EDIT = 1028,
    IDC_REMOVE = 1029,
    IDC_RUN = 1024,
    IDC_BROWSE = 1035,
    IDC_CLOSE = 1,
  };

  CQLTBrowser();
  virtual ~CQLTBrowser();
  CQLTBrowser(const CQLTBrowser&) = delete;
  CQLTBrowser& operator=(const CQLTBrowser&) = delete;

  // The window the controller drives (null: none).
  virtual void Attach(CBrowserView* pView);

  // On opening: New enabled, Edit, Remove and Run disabled, the list filled, the directory shown,
  // the output types listed with "NONE" selected.
  virtual void OnInitDialog();
  // Lists the templates of the reports folder, then the files of the host's foreign report types.
  virtual void FillTemplateList();
  virtual void OnSelChangeTemplate();
  virtual void OnSelChangeOutputType();
  virtual void OnNew();
  virtual void OnEdit();
  // Asks first; on OK deletes the selected file (only a file this list shows).
  virtual void OnRemove();
  virtual void OnRun();
  // Lets the user choose another reports folder.
  virtual void OnBrowse();
  // The help command (F1): the host's help context gets the dialog's id.
  virtual void OnHelp();

  // The file names listed, in list order.
  virtual const std::vector<CString>& GetTemplateNames() const { return m_names; }

 private:
  CString FullPath(int nIndex) const;
  // The current template's title and extension from a file name.
  void SetTemplateFileName(const CString& strName);
  void EnableSelectionButtons(bool bEnable);
  // Edit, Remove and Run follow the selection; Run also needs an output type.
  void UpdateButtons();
  void ClearDetails();
  void ShowDirectory();
  void AfterEditor();

  CBrowserView* m_pView = nullptr;
  std::vector<CString> m_names;
};
