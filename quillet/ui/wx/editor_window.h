// The template editor's window: a frame (it has a menu bar) run modally over the browser, with the
// "Available Sections" tree, the arrow button and the layout list. Every action goes to the
// controller (CQLTMainDlg), which tells the window what to show.
#pragma once

#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/treectrl.h>

#include <memory>
#include <vector>

#include "quillet/editor/editor_controller.h"
#include "quillet/ui/wx/layout_list_window.h"

class CWxPropertiesSheet;

class CWxEditorFrame : public wxFrame, public IMainDlgView {
 public:
  explicit CWxEditorFrame(CQLTMainDlg& controller);
  ~CWxEditorFrame() override;
  // Opens the template and runs the window until it closes; 0 when the template could not be
  // opened.
  int RunModal();

  void SetTitle(const CString& strTitle) override;
  void LayoutChanged() override;
  void SelectLine(int nLine) override;
  void ClearSections() override;
  void AddSectionNode(int nNode, int nCategory, const CString& strName, int nImage) override;
  void SectionsFilled() override;
  void ClearSectionSelection() override;
  std::optional<SChosenFile> ChooseFile(bool bSave, const CString& strTitle, const CString& strFolder,
                                        const std::vector<SFileType>& types) override;
  void SetBusy(bool bBusy) override;
  void ShowPropertiesSheet() override;
  void RefreshPropertiesSheet(bool bPagesReplaced) override;
  void DestroyPropertiesSheet() override;
  bool ShowPreferences(CQLTPreferencesSheet& sheet) override;
  void ShowAbout() override;
  void CloseWindow() override;

 private:
  void BuildMenu();
  void BuildToolBar();
  void BuildImages();
  void PlacePropertiesSheet();
  // Where the properties sheet placed at place is wholly on the editor's screen.
  wxPoint OnScreen(wxPoint place) const;
  int SelectedSectionNode() const;
  void OnMenu(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  void OnSectionActivated(wxTreeEvent& event);
  void OnSectionMenu(wxTreeEvent& event);
  void OnLineSelected(wxCommandEvent& event);

  CQLTMainDlg& m_controller;
  wxTreeCtrl* m_pSections = nullptr;
  wxImageList m_images;
  std::vector<wxTreeItemId> m_sectionItems;
  CWxLayoutList* m_pList = nullptr;
  CWxPropertiesSheet* m_pSheet = nullptr;
  wxGUIEventLoop* m_pLoop = nullptr;
  bool m_bClosed = false;
};
