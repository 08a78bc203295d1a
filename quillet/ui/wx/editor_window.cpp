#include "quillet/ui/wx/editor_window.h"

#include <wx/accel.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>

#include "quillet/resources/string_ids.h"
#include "quillet/ui/wx/app_start.h"
#include "quillet/ui/wx/sheet_windows.h"

extern "C" void QuilletDesktopShowAbout();

namespace {

int MenuId(int nCommand) { return nCommand - kEditorMenuShift; }

class CSectionData : public wxTreeItemData {
 public:
  explicit CSectionData(int nNode) : m_nNode(nNode) {}
  int m_nNode;
};

// A 16 x 15 image of the host's (0xAABBGGRR pixels: red in the low byte, as COLORREF) as a
// bitmap of the toolkit.
wxBitmap ToBitmap(const QLTImage& image) {
  wxImage out(image.nWidth, image.nHeight);
  out.InitAlpha();
  for (int y = 0; y < image.nHeight; ++y)
    for (int x = 0; x < image.nWidth; ++x) {
      const std::uint32_t p = image.pixels[static_cast<size_t>(y * image.nWidth + x)];
      out.SetRGB(x, y, p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF);
      out.SetAlpha(x, y, (p >> 24) & 0xFF);
    }
  return wxBitmap(out);
}

// The part of the screen that window is on which windows may use (without panels and docks).
wxRect ScreenAreaOf(const wxWindow* pWindow) {
  const int nDisplay = wxDisplay::GetFromWindow(pWindow);
  return wxDisplay(nDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(nDisplay)).GetClientArea();
}

}  // namespace

CWxEditorFrame::CWxEditorFrame(CQLTMainDlg& controller)
    : wxFrame(nullptr, wxID_ANY, wxString()),
      m_controller(controller),
      m_images(CQLTObjectImageList::kWidth, CQLTObjectImageList::kHeight, true, 0) {
  BuildMenu();
  BuildToolBar();
  wxPanel* pPanel = new wxPanel(this);
  m_pSections =
      new wxTreeCtrl(pPanel, CQLTMainDlg::kSectionsTreeId, wxDefaultPosition, wxDefaultSize,
                     wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxTR_SINGLE | wxBORDER_SUNKEN);
  m_pSections->SetToolTip(LoadWxString(CQLTMainDlg::kSectionsTreeId));
  // At least its dialog-unit size, and never smaller than the theme's padding needs to show the
  // ">" (GTK draws a button of the bare dialog-unit width without its label).
  wxButton* pArrow =
      new wxButton(pPanel, CQLTMainDlg::kArrowButtonId, ">", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
  wxSize arrowSize = pPanel->ConvertDialogToPixels(wxSize(16, 14));
  arrowSize.IncTo(pArrow->GetBestSize());
  pArrow->SetMinSize(arrowSize);
  m_pList = new CWxLayoutList(pPanel, controller);

  wxBoxSizer* pLeft = new wxBoxSizer(wxVERTICAL);
  pLeft->Add(new wxStaticText(pPanel, wxID_ANY, "Available Sections:"), 0, wxBOTTOM, 4);
  pLeft->Add(m_pSections, 1, wxEXPAND);
  wxBoxSizer* pRight = new wxBoxSizer(wxVERTICAL);
  pRight->Add(new wxStaticText(pPanel, wxID_ANY, "Report Layout:"), 0, wxBOTTOM, 4);
  pRight->Add(m_pList, 1, wxEXPAND);
  wxBoxSizer* pRow = new wxBoxSizer(wxHORIZONTAL);
  pRow->Add(pLeft, 2, wxEXPAND | wxALL, 7);
  pRow->Add(pArrow, 0, wxALIGN_CENTER_VERTICAL);
  pRow->Add(pRight, 3, wxEXPAND | wxALL, 7);
  pPanel->SetSizer(pRow);
  SetClientSize(ConvertDialogToPixels(wxSize(330, 220)));
  SetMinClientSize(ConvertDialogToPixels(wxSize(220, 140)));

  Bind(wxEVT_MENU, &CWxEditorFrame::OnMenu, this);
  Bind(wxEVT_TOOL, &CWxEditorFrame::OnMenu, this);
  Bind(wxEVT_CLOSE_WINDOW, &CWxEditorFrame::OnClose, this);
  pArrow->Bind(wxEVT_BUTTON,
               [this](wxCommandEvent&) { m_controller.AddSelectedSection(SelectedSectionNode()); });
  m_pSections->Bind(wxEVT_TREE_ITEM_ACTIVATED, &CWxEditorFrame::OnSectionActivated, this);
  m_pSections->Bind(wxEVT_TREE_ITEM_MENU, &CWxEditorFrame::OnSectionMenu, this);
  m_pList->Bind(wxEVT_LISTBOX, &CWxEditorFrame::OnLineSelected, this);
  // Escape closes the editor as the Exit command does (asking first).
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE && !m_bClosed)
      m_controller.OnClose();
    else
      event.Skip();
  });
}

CWxEditorFrame::~CWxEditorFrame() = default;

void CWxEditorFrame::BuildMenu() {
  wxMenu* pFile = new wxMenu;
  pFile->Append(MenuId(QLT_CMD_NEW), "&New\tCtrl+N");
  pFile->Append(MenuId(QLT_CMD_OPEN), "&Open...\tCtrl+O");
  pFile->Append(MenuId(QLT_CMD_SAVE), "&Save\tCtrl+S");
  pFile->Append(MenuId(QLT_CMD_SAVE_AS), "Save &As...\tCtrl+Shift+S");
  pFile->AppendSeparator();
  pFile->Append(MenuId(QLT_CMD_RUN), "&Run\tF5");
  pFile->AppendSeparator();
  pFile->Append(MenuId(QLT_CMD_EXIT), "E&xit\tCtrl+Q");
  wxMenu* pEdit = new wxMenu;
  pEdit->Append(MenuId(QLT_CMD_PROPERTIES), "&Properties\tAlt+Enter");
  pEdit->Append(MenuId(QLT_CMD_DELETE), "&Delete");
  pEdit->AppendSeparator();
  pEdit->Append(MenuId(QLT_CMD_PREFERENCES), "P&references...");
  wxMenu* pHelp = new wxMenu;
  pHelp->Append(MenuId(QLT_CMD_HELP), "&Help Topics\tF1");
  pHelp->Append(MenuId(QLT_CMD_ABOUT), "&About");
  wxMenuBar* pBar = new wxMenuBar;
  pBar->Append(pFile, "&File");
  pBar->Append(pEdit, "&Edit");
  pBar->Append(pHelp, "&Help");
  SetMenuBar(pBar);
  // The same keys as the window's own table too: GTK offers a key to the focused control before
  // the menu bar's shortcuts, and the layout list takes every key it is given.
  const wxAcceleratorEntry keys[] = {{wxACCEL_CTRL, 'N', MenuId(QLT_CMD_NEW)},
                                     {wxACCEL_CTRL, 'O', MenuId(QLT_CMD_OPEN)},
                                     {wxACCEL_CTRL, 'S', MenuId(QLT_CMD_SAVE)},
                                     {wxACCEL_CTRL | wxACCEL_SHIFT, 'S', MenuId(QLT_CMD_SAVE_AS)},
                                     {wxACCEL_NORMAL, WXK_F5, MenuId(QLT_CMD_RUN)},
                                     {wxACCEL_CTRL, 'Q', MenuId(QLT_CMD_EXIT)},
                                     {wxACCEL_ALT, WXK_RETURN, MenuId(QLT_CMD_PROPERTIES)},
                                     {wxACCEL_NORMAL, WXK_F1, MenuId(QLT_CMD_HELP)}};
  SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(std::size(keys)), keys));
}

void CWxEditorFrame::BuildToolBar() {
  wxToolBar* pBar = CreateToolBar(wxTB_HORIZONTAL | wxTB_FLAT);
  const wxSize size(16, 16);
  struct STool {
    int nId;
    wxArtID art;
  };
  const STool tools[] = {{QLT_CMD_NEW, wxART_NEW},
                         {QLT_CMD_OPEN, wxART_FILE_OPEN},
                         {QLT_CMD_SAVE, wxART_FILE_SAVE},
                         {QLT_CMD_RUN, wxART_EXECUTABLE_FILE},
                         {0, wxString()},
                         {QLT_CMD_PROPERTIES, wxART_REPORT_VIEW},
                         {QLT_CMD_DELETE, wxART_DELETE}};
  for (const STool& tool : tools) {
    if (!tool.nId) {
      pBar->AddSeparator();
      continue;
    }
    // The tooltip is the text whose id is the command's.
    const wxString tip = LoadWxString(static_cast<unsigned>(tool.nId)).Left(99);
    pBar->AddTool(MenuId(tool.nId), tip, wxArtProvider::GetBitmap(tool.art, wxART_TOOLBAR, size), tip);
  }
  pBar->Realize();
}

void CWxEditorFrame::BuildImages() {
  const CQLTObjectImageList& images = m_controller.Images();
  m_images.RemoveAll();
  for (int i = 0; i < images.GetImageCount(); ++i) m_images.Add(ToBitmap(images.GetImageAt(i)));
  m_pSections->SetImageList(&m_images);
}

int CWxEditorFrame::RunModal() {
  if (!m_controller.Init(this)) {
    m_bClosed = true;
    m_pList->Detach();
    return 0;
  }
  BuildImages();
  Centre();
  Show();
  Raise();
  m_pList->SetFocus();
  // The browser and every other window wait while the editor is open.
  wxWindowDisabler disabler(this);
  wxGUIEventLoop loop;
  m_pLoop = &loop;
  if (!m_bClosed) loop.Run();
  m_pLoop = nullptr;
  // From here on the controller is about to go: nothing may reach it any more.
  m_bClosed = true;
  m_pList->Detach();
  return 1;
}

void CWxEditorFrame::SetTitle(const CString& strTitle) { wxFrame::SetTitle(ToWx(strTitle)); }

void CWxEditorFrame::LayoutChanged() { m_pList->Reload(); }

void CWxEditorFrame::SelectLine(int nLine) {
  m_pList->SetSelection(nLine);
  if (nLine >= 0) m_pList->ScrollToRow(static_cast<size_t>(nLine));
}

void CWxEditorFrame::ClearSections() {
  m_pSections->DeleteAllItems();
  m_sectionItems.clear();
  m_pSections->AddRoot("");
}

void CWxEditorFrame::AddSectionNode(int nNode, int nCategory, const CString& strName, int nImage) {
  const wxTreeItemId parent =
      nCategory < 0 ? m_pSections->GetRootItem() : m_sectionItems.at(static_cast<size_t>(nCategory));
  // The image list grows as the host's pictures arrive.
  BuildImages();
  m_sectionItems.push_back(
      m_pSections->AppendItem(parent, ToWx(strName), nImage, nImage, new CSectionData(nNode)));
}

void CWxEditorFrame::SectionsFilled() {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = m_pSections->GetFirstChild(m_pSections->GetRootItem(), cookie); item.IsOk();
       item = m_pSections->GetNextChild(m_pSections->GetRootItem(), cookie))
    m_pSections->Expand(item);
  if (!m_sectionItems.empty()) m_pSections->ScrollTo(m_sectionItems.front());
}

void CWxEditorFrame::ClearSectionSelection() { m_pSections->UnselectAll(); }

int CWxEditorFrame::SelectedSectionNode() const {
  // The tree keeps its current item after the selection was cleared: only a selected one counts.
  const wxTreeItemId item = m_pSections->GetSelection();
  if (!item.IsOk() || !m_pSections->IsSelected(item)) return -1;
  const auto* pData = dynamic_cast<CSectionData*>(m_pSections->GetItemData(item));
  return pData ? pData->m_nNode : -1;
}

std::optional<SChosenFile> CWxEditorFrame::ChooseFile(bool bSave, const CString& strTitle,
                                                      const CString& strFolder,
                                                      const std::vector<SFileType>& types) {
  wxString filter;
  for (const SFileType& type : types)
    filter += (filter.empty() ? "" : "|") + ToWx(type.strLabel) + "|" + ToWx(type.strPattern);
  wxFileDialog dialog(this, ToWx(strTitle), ToWx(strFolder), wxString(), filter,
                      bSave ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT : wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  if (dialog.ShowModal() != wxID_OK) return std::nullopt;
  return SChosenFile{FromWx(ChosenPath(dialog)), dialog.GetFilterIndex()};
}

void CWxEditorFrame::SetBusy(bool bBusy) {
  Enable(!bBusy);
  if (!bBusy) {
    Raise();
    m_pList->SetFocus();
  }
}

void CWxEditorFrame::ShowPropertiesSheet() {
  if (!m_pSheet) {
    m_pSheet = new CWxPropertiesSheet(this, m_controller.Sheet(), [this] {
      m_pSheet = nullptr;
      m_controller.OnSheetClosed();
    });
    m_pSheet->Reload(true);
    PlacePropertiesSheet();
  } else {
    m_pSheet->Reload(true);
  }
  m_pSheet->Show();
}

void CWxEditorFrame::PlacePropertiesSheet() {
  // Beside the editor where the screen has room, right or left of it. On a smaller screen the
  // sheet goes to the screen's left edge, where it covers at most the "Available Sections" side:
  // the layout list, whose selection the sheet follows, stays in view. Always wholly on screen.
  const wxRect screen = ScreenAreaOf(this);
  const wxRect frame = GetScreenRect();
  const wxSize size = m_pSheet->GetSize();
  constexpr int kGap = 8;
  wxPoint place(frame.GetRight() + kGap, frame.GetTop());
  if (place.x + size.x > screen.GetRight() + 1) {
    place.x = frame.GetLeft() - kGap - size.x;
    if (place.x < screen.GetLeft()) place.x = screen.GetLeft();
  }
  m_pSheet->SetPosition(OnScreen(place));
}

wxPoint CWxEditorFrame::OnScreen(wxPoint place) const {
  const wxRect screen = ScreenAreaOf(this);
  const wxSize size = m_pSheet->GetSize();
  place.x = std::max(screen.GetLeft(), std::min(place.x, screen.GetRight() + 1 - size.x));
  place.y = std::max(screen.GetTop(), std::min(place.y, screen.GetBottom() + 1 - size.y));
  return place;
}

void CWxEditorFrame::RefreshPropertiesSheet(bool bPagesReplaced) {
  if (!m_pSheet) return;
  m_pSheet->Reload(bPagesReplaced);
  // New pages may have made the sheet larger: it stays wholly on screen.
  if (bPagesReplaced) m_pSheet->SetPosition(OnScreen(m_pSheet->GetPosition()));
}

void CWxEditorFrame::DestroyPropertiesSheet() {
  if (!m_pSheet) return;
  m_pSheet->Detach();
  m_pSheet->Destroy();
  m_pSheet = nullptr;
}

bool CWxEditorFrame::ShowPreferences(CQLTPreferencesSheet& sheet) {
  CWxPreferencesSheet dialog(this, sheet);
  return dialog.ShowModal() == wxID_OK;
}

void CWxEditorFrame::ShowAbout() { QuilletDesktopShowAbout(); }

void CWxEditorFrame::CloseWindow() {
  m_bClosed = true;
  Hide();
  if (m_pLoop) m_pLoop->Exit();
}

void CWxEditorFrame::OnMenu(wxCommandEvent& event) {
  if (m_bClosed) return;
  const int nCommand = event.GetId() + kEditorMenuShift;
  if (nCommand == QLT_CMD_ADD_SECTION)
    m_controller.AddSelectedSection(SelectedSectionNode());
  else
    m_controller.Command(nCommand);
}

void CWxEditorFrame::OnClose(wxCloseEvent& event) {
  // The controller asks about unsaved changes and closes through CloseWindow; the frame is
  // destroyed by whoever ran it, never here.
  if (!m_bClosed && !m_controller.OnClose() && event.CanVeto()) event.Veto();
}

void CWxEditorFrame::OnSectionActivated(wxTreeEvent& event) {
  if (m_bClosed) return;
  const auto* pData = dynamic_cast<CSectionData*>(m_pSections->GetItemData(event.GetItem()));
  if (pData && !m_controller.IsCategory(pData->m_nNode))
    m_controller.AddSelectedSection(pData->m_nNode);
  else
    event.Skip();
}

void CWxEditorFrame::OnSectionMenu(wxTreeEvent& event) {
  if (m_bClosed) return;
  const auto* pData = dynamic_cast<CSectionData*>(m_pSections->GetItemData(event.GetItem()));
  if (!pData || m_controller.IsCategory(pData->m_nNode)) return;
  m_pSections->SelectItem(event.GetItem());
  wxMenu menu;
  menu.Append(MenuId(QLT_CMD_ADD_SECTION), "&Add Section");
  PopupMenu(&menu);
}

void CWxEditorFrame::OnLineSelected(wxCommandEvent& event) {
  if (!m_bClosed) m_controller.OnSelectLine(event.GetSelection());
}

QLT_DESKTOP_EXPORT int QuilletDesktopShowEditor(CQLTMainDlg* pController) {
  if (!pController) return 0;
  auto* pFrame = new CWxEditorFrame(*pController);
  const int nResult = pFrame->RunModal();
  pFrame->DestroyPropertiesSheet();
  pFrame->Destroy();
  return nResult;
}
