// The template editor: the "Available Sections" tree of the host's object types, the layout list
// of the open template, the commands of its menu and toolbar, and the properties sheet it opens.
// The window only draws what this holds and forwards the user's actions here. Implemented in
// quillet/editor/ (over the run driver); what the desktop's window calls is virtual or inline, since
// that window lives in a shared object of its own that reaches the library only through virtual calls.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "quillet/editor/layout_list.h"
#include "quillet/editor/preferences_sheet.h"
#include "quillet/editor/properties_sheet.h"
#include "quillet/host/host_ptr.h"
#include "quillet/ui/object_image_list.h"

// Command ids of the menu and toolbar.
enum {
  QLT_CMD_OPEN = 32790,
  QLT_CMD_SAVE = 32791,
  QLT_CMD_NEW = 32793,
  QLT_CMD_SAVE_AS = 32794,
  QLT_CMD_RUN = 32795,
  QLT_CMD_EXIT = 32796,
  QLT_CMD_PROPERTIES = 32797,
  QLT_CMD_DELETE = 32798,
  QLT_CMD_ABOUT = 32815,
  QLT_CMD_ADD_SECTION = 32817,
  QLT_CMD_PREFERENCES = 32818,
  QLT_CMD_HELP = 32942
};

// One type of a file dialog: its label and its pattern ("*.qlt").
struct SFileType {
  CString strLabel;
  CString strPattern;
};
struct SChosenFile {
  CString strPath;  // full path
  int nType = 0;    // index of the type the user chose
};

// The popup menus of the layout list.
enum class EEntryMenu { None, Document, Item, Picture };

class IMainDlgView {
 public:
  virtual ~IMainDlgView() = default;
  virtual void SetTitle(const CString& strTitle) = 0;
  // The layout list's lines changed; the list keeps its scroll position.
  virtual void LayoutChanged() = 0;
  virtual void SelectLine(int nLine) = 0;
  // The "Available Sections" tree: nodes numbered by the editor, categories with nCategory -1.
  virtual void ClearSections() = 0;
  virtual void AddSectionNode(int nNode, int nCategory, const CString& strName, int nImage) = 0;
  virtual void SectionsFilled() = 0;  // expand the categories, show the first
  virtual void ClearSectionSelection() = 0;
  // A file dialog opening in strFolder; nothing when the user cancelled.
  virtual std::optional<SChosenFile> ChooseFile(bool bSave, const CString& strTitle, const CString& strFolder,
                                                const std::vector<SFileType>& types) = 0;
  // While a run goes on the window takes no input; afterwards it is active again.
  virtual void SetBusy(bool bBusy) = 0;
  // The properties sheet's window: created (shown) once; refreshed when its item changed.
  virtual void ShowPropertiesSheet() = 0;
  virtual void RefreshPropertiesSheet(bool bPagesReplaced) = 0;
  virtual void DestroyPropertiesSheet() = 0;
  // The preferences sheet, modally; true when closed with OK.
  virtual bool ShowPreferences(CQLTPreferencesSheet& sheet) = 0;
  virtual void ShowAbout() = 0;
  virtual void CloseWindow() = 0;
};

class CQLTMainDlg {
 public:
  static constexpr int kDialogId = 129;
  static constexpr int kArrowButtonId = 1038;
  static constexpr int kSectionsTreeId = 1069;
  enum { kModeNew = 0, kModeOpen = 1 };

  CQLTMainDlg(CQLTTemplate& tmpl, IFontCatalogue* pFonts, int nOpenMode);
  virtual ~CQLTMainDlg();

  // Opening the window: false when the template cannot be opened (the window closes at once).
  virtual bool Init(IMainDlgView* pView);

  // The output type the browser chose (0: keep the template's), applied once the template is open.
  void SetInitialOutputType(int nType) { m_nInitialOutputType = nType; }
  // The images of the "Available Sections" tree, by the indexes AddSectionNode gives.
  virtual const CQLTObjectImageList& Images() const;

  // The run behind Run (the run driver by default).
  void SetRunner(std::function<int()> fn) { m_fnRun = std::move(fn); }

  CQLTSelectionList& List() { return m_list; }
  CQLTPropertiesSheet& Sheet() { return m_sheet; }
  bool HasFile() const { return m_bHasFile; }
  int GetSelection() const { return m_nSelected; }
  virtual CString WindowTitle() const;

  // The available sections.
  int GetSectionNodeCount() const { return static_cast<int>(m_sections.size()); }
  virtual bool IsCategory(int nNode) const;
  // The node of an object type by name (-1 when none).
  virtual int FindSectionNode(const CString& strName) const;
  virtual void AddSelectedSection(int nNode);

  // Commands; each returns true when it went through.
  virtual bool Command(int nId);
  virtual bool OnNew();
  virtual bool OnOpen();
  virtual bool OnSave();
  virtual bool OnSaveAs();
  virtual void OnRun();
  // Exit and closing the window: false when the user kept the editor open.
  virtual bool OnClose();
  virtual void OnProperties();
  // The user closed the properties sheet's window.
  virtual void OnSheetClosed();
  virtual bool OnDelete();
  virtual void OnPreferences();
  virtual void OnHelp();
  // Asks to save a modified template; false when the command must stop (Cancel, or the save
  // failed or was cancelled: nothing is lost without the user's say).
  virtual bool SaveIfModified();

  // The layout list.
  virtual void OnSelectLine(int nLine);
  virtual void OnDoubleClickLine(int nLine);
  virtual EEntryMenu OnContextMenu(int nLine);
  virtual bool CanDrag(int nLine) const;
  virtual bool CanDrop(int nFrom, int nBefore) const;
  virtual bool OnDrop(int nFrom, int nBefore);

 private:
  struct SSectionNode {
    IdPtr pID;
    CString strName;
    int nCategory;  // -1 for a category
  };
  void FillAvailableSections();
  void NewTemplate();
  void RefreshAfterChange(bool bStructure);
  void SelectAndRefresh(int nLine, bool bReloadTree);
  void RememberSelection();
  int FindRemembered() const;
  void OnSheetChange(int nItem);

  CQLTTemplate& m_tmpl;
  IFontCatalogue* m_pFonts;
  int m_nOpenMode;
  int m_nInitialOutputType = 0;
  IMainDlgView* m_pView = nullptr;
  CQLTSelectionList m_list;
  CQLTPropertiesSheet m_sheet;
  bool m_bSheetWindow = false;
  bool m_bHasFile = false;
  int m_nSelected = -1;
  std::vector<SSectionNode> m_sections;
  std::function<int()> m_fnRun;
  // The selected entry by value, so it can be found again after its lines were rebuilt.
  int m_nRememberedItem = -1;
  std::vector<IdPtr> m_rememberedPath;
};

// The browser's way into the editor (see browser_actions.h): opens the editor window modally on a
// new template (empty path) or on the file at strPath. 0 when no window could be shown.
int ShowTemplateEditor(const CString& strPath, int nOutputType);
