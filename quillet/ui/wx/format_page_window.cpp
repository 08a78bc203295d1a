/*
 * Builds one property page of the format sheet as toolkit controls over a CQLTFormatPage
 * controller, picking the export, general or font-and-text layout from the controller's page kind.
 * Each control's handler passes its change to the controller (a setter, a Choose or Type call, or
 * Edit on the page values) and most then call Load, which writes every value back into the
 * controls. Load raises m_bLoading while it writes, and the text handlers check it so that values
 * being shown are not stored again. For export, one group of settings per output type is kept in
 * m_exportGroups, and only the group for the chosen type is visible. An optional row of Apply
 * controls runs callbacks supplied by the caller.
 */
#include "quillet/ui/wx/format_page_window.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "quillet/resources/string_ids.h"
#include "quillet/template/output_type.h"
#include "quillet/ui/wx/app_start.h"
#include "quillet/ui/wx/font_colours.h"
#include "quillet/ui/wx/services_wx.h"

namespace {

// The item of the "Export as" choice that shows an output type: its row; the first for a type
// without one.
int OutputTypeChoice(int nOutputType) {
  const auto types = OutputTypes();
  for (size_t i = 0; i < types.size(); ++i)
    if (types[i].nType == nOutputType) return static_cast<int>(i);
  // An output type that is not in the list falls back to the first row, so the choice always has a
  // selection.
  return 0;
}

// The preview font: the working font with its height given in pixels, as the page's rule says.
wxFont PreviewFont(const CQLTFormatPage& page) {
  const LOGFONT lf = const_cast<CQLTFormatPage&>(page).Font().PreviewFont();
  // LOGFONT gives a character height as a negative lfHeight, so its negation is the pixel height
  // (-13 becomes 13); a zero or positive height becomes 1, the smallest size the font info accepts
  // here.
  wxFontInfo info(wxSize(0, std::max(1, -lf.lfHeight)));
  // The face comes from the page's face name, not from the LOGFONT; bold means a weight of at
  // least FW_BOLD, so FW_SEMIBOLD (600) shows as regular.
  info.FaceName(ToWx(page.GetFaceName()))
      .Bold(lf.lfWeight >= FW_BOLD)
      .Italic(lf.lfItalic != 0)
      .Underlined(lf.lfUnderline != 0)
      .Strikethrough(lf.lfStrikeOut != 0);
  return wxFont(info);
}

wxBoxSizer* Row() { return new wxBoxSizer(wxHORIZONTAL); }

// The logo preview's area: the built-in logo's size.
constexpr int kLogoPreviewWidth = 150, kLogoPreviewHeight = 85;

}  // namespace

// The base page uses the preference dialog id when the controller edits preferences, and the item
// dialog id otherwise.
CWxFormatPage::CWxFormatPage(wxWindow* pParent, CQLTFormatPage& controller, IFontCatalogue* pFonts,
                             std::function<void()> fnApply, std::function<void(bool)> fnApplyAll)
    : QLTBasePPage(pParent,
                   controller.IsPreference() ? controller.Info().nPrefDialog : controller.Info().nItemDialog),
      m_controller(controller),
      m_fnApply(std::move(fnApply)),
      m_fnApplyAll(std::move(fnApplyAll)) {
  // Export and General have builders of their own; every other page kind gets the font-and-text
  // page, which is the only one that uses pFonts.
  switch (controller.GetPage()) {
    case EPage::Export:
      BuildExportPage();
      break;
    case EPage::General:
      BuildGeneralPage();
      break;
    default:
      BuildFontPage(pFonts);
  }
  // The Apply row is added only when an apply callback was given. It is appended to the sizer the
  // builder installed, so every builder must call SetSizer before this point.
  if (m_fnApply) {
    wxBoxSizer* pApply = Row();
    wxButton* pButton = new wxButton(this, 1080, "Apply to the Current Template");
    wxCheckBox* pAll = new wxCheckBox(this, 1126, "Apply All Preferences");
    pApply->Add(pButton, 0, wxRIGHT, 10);
    pApply->Add(pAll, 0, wxALIGN_CENTER_VERTICAL);
    GetSizer()->Add(pApply, 0, wxALL, 7);
    pButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_fnApply(); });
    pAll->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { m_fnApplyAll(e.IsChecked()); });
  }
  // Load runs only after every control exists, because it writes into the controls this page kind
  // has built.
  Load();
}

void CWxFormatPage::BuildFontPage(IFontCatalogue* pFonts) {
  const SPageInfo& info = m_controller.Info();
  wxBoxSizer* pPage = new wxBoxSizer(wxVERTICAL);
  // On a preference page, or on a page without text of its own, the box is a read-only sample of
  // the font and not an editable text.
  const bool bSample = m_controller.IsPreference() || !info.bText;
  // Definition pages get a taller box (120 dialog units against 40).
  const bool bLarge = info.page == EPage::Definition;
  m_pText = new wxTextCtrl(this, info.nTextId, wxString(), wxDefaultPosition,
                           ConvertDialogToPixels(wxSize(200, bLarge ? 120 : 40)),
                           wxTE_MULTILINE | (bSample ? wxTE_READONLY : 0));
  if (bSample) m_pText->SetBackgroundColour(*wxWHITE);
  // The text box takes whatever room the sheet gives beyond its controls' own.
  pPage->Add(m_pText, 1, wxEXPAND | wxALL, 7);
  // Only an editable box passes its text to the controller. Text shown by Load is skipped through
  // m_bLoading.
  if (!bSample)
    m_pText->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      if (!m_bLoading) m_controller.SetText(FromWx(m_pText->GetValue()));
    });

  if (info.bAlign || info.bLayout) {
    // Two columns, label then control, with 4 pixels between rows and 8 between columns.
    wxFlexGridSizer* pGrid = new wxFlexGridSizer(2, 4, 8);
    if (info.bAlign) {
      pGrid->Add(
          new wxStaticText(this, wxID_ANY,
                           info.page == EPage::ColumnHeader                           ? "Column Alignment:"
                           : info.page == EPage::Header || info.page == EPage::Footer ? "Alignment:"
                                                                                      : "Name Alignment:"),
          0, wxALIGN_CENTER_VERTICAL);
      m_pAlign = new wxChoice(this, info.nAlignId);
      // m_alignValues maps each choice row to an alignment value: rows 0 to 2 are left, right and
      // center, and row 3 is the default alignment, present only when the page allows it. The
      // handler looks the value up by row, and Load looks the row up by value.
      for (int n : {QLT_ALIGN_LEFT, QLT_ALIGN_RIGHT, QLT_ALIGN_CENTER}) m_alignValues.push_back(n);
      if (info.bDefaultAlign) m_alignValues.push_back(QLT_ALIGN_DEFAULT);
      // Each label's string id is a base id offset by the alignment value, so the labels follow
      // the values' order.
      for (int n : m_alignValues) m_pAlign->Append(LoadWxString(32814u + static_cast<unsigned>(n)));
      pGrid->Add(m_pAlign);
      m_pAlign->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
        m_controller.SetAlign(m_alignValues.at(static_cast<size_t>(e.GetSelection())));
      });
    }
    if (info.bLayout) {
      pGrid->Add(new wxStaticText(this, wxID_ANY, "Section Layout:"), 0, wxALIGN_CENTER_VERTICAL);
      m_pLayout = new wxChoice(this, 1060);
      m_pLayout->Append("Tabular");
      m_pLayout->Append("Hierarchical");
      pGrid->Add(m_pLayout);
      // Row 0 is tabular and row 1 hierarchical; the row index is passed to the controller as the
      // layout.
      m_pLayout->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { m_controller.SetLayout(e.GetSelection()); });
    }
    pPage->Add(pGrid, 0, wxLEFT | wxRIGHT, 7);
  }

  if (info.bFont) {
    wxStaticBoxSizer* pGroup = new wxStaticBoxSizer(wxVERTICAL, this, "Fonts && Colors");
    wxWindow* pBox = pGroup->GetStaticBox();
    wxBoxSizer* pFaceRow = Row();
    // The font controls are children of the group's static box, as that sizer requires.
    m_pFace = new wxChoice(pBox, info.nFaceId);
    // Without a font catalogue the face list starts empty, and Load later adds the record's own
    // face.
    if (pFonts)
      for (const CString& family : pFonts->Families()) m_pFace->Append(ToWx(family));
    m_pSize =
        new wxComboBox(pBox, info.nSizeId, wxString(), wxDefaultPosition,
                       ConvertDialogToPixels(wxSize(36, -1)), 0, nullptr, wxCB_DROPDOWN | wxTE_PROCESS_ENTER);
    // The size list follows kFontSizes, so a list row is also an index into kFontSizes.
    for (int n : kFontSizes) m_pSize->Append(wxString::Format("%d", n));
    pFaceRow->Add(m_pFace, 1, wxRIGHT, 6);
    pFaceRow->Add(m_pSize, 0);
    pGroup->Add(pFaceRow, 0, wxEXPAND | wxALL, 4);
    wxBoxSizer* pStyles = Row();
    m_pBold = new wxCheckBox(pBox, 3370, "Bold");
    m_pItalic = new wxCheckBox(pBox, 3371, "Italic");
    m_pUnderline = new wxCheckBox(pBox, 3372, "Underline");
    m_pStrike = new wxCheckBox(pBox, 3373, "Strikeout");
    for (wxCheckBox* p : {m_pBold, m_pItalic, m_pUnderline, m_pStrike}) pStyles->Add(p, 0, wxRIGHT, 10);
    pGroup->Add(pStyles, 0, wxALL, 4);
    wxBoxSizer* pColours = Row();
    pColours->Add(new wxStaticText(pBox, wxID_ANY, "Color:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_pFore = new wxColourPickerCtrl(pBox, info.nForeId);
    pColours->Add(m_pFore, 0, wxRIGHT, 12);
    if (info.bBack) {
      pColours->Add(new wxStaticText(pBox, wxID_ANY, "Background:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
      m_pBack = new wxColourPickerCtrl(pBox, info.nBackId);
      pColours->Add(m_pBack);
    }
    pGroup->Add(pColours, 0, wxALL, 4);
    pPage->Add(pGroup, 0, wxEXPAND | wxALL, 7);

    // Face and size changes end with a full Load, which shows the values the controller now holds
    // and redraws the sample.
    m_pFace->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
      m_controller.ChooseFace(FromWx(m_pFace->GetStringSelection()));
      Load();
    });
    m_pSize->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
      m_controller.ChooseSize(kFontSizes.at(static_cast<size_t>(m_pSize->GetSelection())));
      Load();
    });
    // A typed size is committed on Enter or when the box loses focus. Skip lets the toolkit finish
    // its own focus handling.
    m_pSize->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnSizeTyped(); });
    m_pSize->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      OnSizeTyped();
      e.Skip();
    });
    // Binds a style box to a controller setter given as a member pointer. A style only changes the
    // sample, so there is no full Load.
    auto style = [this](wxCheckBox* pBoxCtl, void (CQLTFormatPage::*pfn)(bool)) {
      pBoxCtl->Bind(wxEVT_CHECKBOX, [this, pfn](wxCommandEvent& e) {
        (m_controller.*pfn)(e.IsChecked());
        ShowSample();
      });
    };
    style(m_pBold, &CQLTFormatPage::SetBold);
    style(m_pItalic, &CQLTFormatPage::SetItalic);
    style(m_pUnderline, &CQLTFormatPage::SetUnderline);
    style(m_pStrike, &CQLTFormatPage::SetStrikeOut);
    m_pFore->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent& e) {
      m_controller.SetForeColour(ToColorref(e.GetColour()));
      ShowSample();
    });
    if (m_pBack)
      m_pBack->Bind(wxEVT_COLOURPICKER_CHANGED, [this](wxColourPickerEvent& e) {
        m_controller.SetBackColour(ToColorref(e.GetColour()));
        ShowSample();
      });
  }

  // Macros are offered only on item pages whose kind allows them, never on preferences.
  if (info.bMacros && !m_controller.IsPreference()) {
    wxBoxSizer* pMacroRow = Row();
    m_pMacros = new wxChoice(this, 1024);
    for (const auto& [strDescription, nCode] : m_controller.GetMacros())
      m_pMacros->Append(ToWx(strDescription));
    // The first macro starts selected, so Add works without first choosing one.
    m_pMacros->SetSelection(0);
    wxButton* pAdd = new wxButton(this, 1127, "Add Macro");
    pMacroRow->Add(m_pMacros, 1, wxRIGHT, 6);
    pMacroRow->Add(pAdd);
    pPage->Add(pMacroRow, 0, wxEXPAND | wxALL, 7);
    // The macro list is read again when the button is pressed, and the row is checked against it.
    // The controller inserts the chosen macro's code over the box's selection range (an empty
    // range 4 to 4 inserts at position 4) and returns a caret position, negative when none is
    // given.
    pAdd->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      const auto macros = m_controller.GetMacros();
      const int nSel = m_pMacros->GetSelection();
      // An empty macro list leaves no selection (-1), and nothing is added.
      if (nSel < 0 || nSel >= static_cast<int>(macros.size())) return;
      long nFrom = 0, nTo = 0;
      m_pText->GetSelection(&nFrom, &nTo);
      const int nCaret = m_controller.AddMacro(macros[static_cast<size_t>(nSel)].second,
                                               static_cast<int>(nFrom), static_cast<int>(nTo));
      // Load shows the text with the macro in it; the caret is placed afterwards, so Load cannot
      // move it.
      Load();
      if (nCaret >= 0) m_pText->SetInsertionPoint(nCaret);
      m_pText->SetFocus();
    });
  }
  // The sizer is installed last; the constructor's Apply row is then added to it.
  SetSizer(pPage);
}

void CWxFormatPage::BuildExportPage() {
  wxBoxSizer* pPage = new wxBoxSizer(wxVERTICAL);
  // Three columns (label, control, extra), with column 1 taking the spare width so the folder box
  // stretches.
  wxFlexGridSizer* pTop = new wxFlexGridSizer(3, 4, 8);
  pTop->AddGrowableCol(1);
  pTop->Add(new wxStaticText(this, wxID_ANY, "Export as:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pOutputType = new wxChoice(this, 1105);
  for (const SOutputType& type : OutputTypes()) m_pOutputType->Append(LoadWxString(type.nLabel));
  pTop->Add(m_pOutputType);
  // An empty cell fills the third column of the output-type row, so the folder row lines up under
  // it.
  pTop->AddSpacer(0);
  // The output folder belongs to a template only, so preference pages have no folder row.
  if (!m_controller.IsPreference()) {
    pTop->Add(new wxStaticText(this, wxID_ANY, "Generated file:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pFolder = new wxTextCtrl(this, 1112, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    pTop->Add(m_pFolder, 1, wxEXPAND);
    wxButton* pChoose = new wxButton(this, 1117, "....", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    pTop->Add(pChoose);
    pChoose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      // The folder dialog starts at the folder shown. A chosen folder is stored through Edit and
      // shown again by Load; Cancel changes nothing.
      wxDirDialog dialog(this, "Output Folder", m_pFolder->GetValue());
      if (dialog.ShowModal() == wxID_OK) {
        const CString strFolder = FromWx(dialog.GetPath());
        m_controller.Edit([&](SPageValues& v) { v.strOutputFolder = strFolder; });
        Load();
      }
    });
  }
  pPage->Add(pTop, 0, wxEXPAND | wxALL, 7);

  // TEXT.
  wxStaticBoxSizer* pText = new wxStaticBoxSizer(wxVERTICAL, this, "TEXT Export Properties");
  wxWindow* pTB = pText->GetStaticBox();
  wxBoxSizer* pFormat = Row();
  // wxRB_GROUP starts a new radio group: the duplicate buttons form one group and the delimiter
  // buttons another.
  m_pDup = new wxRadioButton(pTB, 1106, "Duplicates", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pNoDup = new wxRadioButton(pTB, 1107, "No Duplicates");
  pFormat->Add(new wxStaticText(pTB, 1114, "Format:"), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
  pFormat->Add(m_pDup, 0, wxRIGHT, 8);
  pFormat->Add(m_pNoDup);
  pText->Add(pFormat, 0, wxALL, 4);
  wxBoxSizer* pDelims = Row();
  m_pComma = new wxRadioButton(pTB, 1108, "Comma Delimited", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  m_pTab = new wxRadioButton(pTB, 1109, "Tab Delimited");
  m_pSpace = new wxRadioButton(pTB, 1110, "Space Delimited");
  for (wxRadioButton* p : {m_pComma, m_pTab, m_pSpace}) pDelims->Add(p, 0, wxRIGHT, 8);
  pText->Add(pDelims, 0, wxALL, 4);
  wxBoxSizer* pOther = Row();
  // Without wxRB_GROUP this button joins the comma, tab and space group, though it sits on a row
  // of its own.
  m_pOtherDelim = new wxRadioButton(pTB, 1116, "Other (specify a string):");
  m_pOther = new wxTextCtrl(pTB, 1111);
  pOther->Add(m_pOtherDelim, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
  pOther->Add(m_pOther, 1);
  pText->Add(pOther, 0, wxEXPAND | wxALL, 4);
  wxBoxSizer* pQualifier = Row();
  pQualifier->Add(new wxStaticText(pTB, 1119, "Text Qualifier:"), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 6);
  m_pQualifier = new wxChoice(pTB, 1118);
  // Three qualifier rows, indexes 0 to 2; the index is stored as is, and Load clamps the stored
  // value to this range.
  m_pQualifier->Append("\"");
  m_pQualifier->Append("'");
  m_pQualifier->Append(LoadWxString(32822));
  pQualifier->Add(m_pQualifier);
  pText->Add(pQualifier, 0, wxALL, 4);
  pPage->Add(pText, 0, wxEXPAND | wxALL, 7);
  // Each output type maps to the sizer of its settings; ShowExportGroups shows only the entry for
  // the current type.
  m_exportGroups[QLT_OUTPUT_TEXT] = pText;

  // HTML.
  wxStaticBoxSizer* pHtml = new wxStaticBoxSizer(wxVERTICAL, this, "HTML Export Properties");
  wxWindow* pHB = pHtml->GetStaticBox();
  m_pPopup = new wxRadioButton(pHB, 1123, "Picture Reports As Pop-Up Windows", wxDefaultPosition,
                               wxDefaultSize, wxRB_GROUP);
  // Picture mode 0 is pop-up windows and 1 is links, as the radio handlers below set.
  m_pLinks = new wxRadioButton(pHB, 1124, "Picture Reports As Links");
  pHtml->Add(m_pPopup, 0, wxALL, 4);
  pHtml->Add(m_pLinks, 0, wxALL, 4);
  // The column width is a template setting, so preference pages omit it.
  if (!m_controller.IsPreference()) {
    wxBoxSizer* pWidth = Row();
    pWidth->Add(new wxStaticText(pHB, 1126, "Maximum Column Width:"), 0, wxRIGHT | wxALIGN_CENTER_VERTICAL,
                6);
    m_pWidth =
        new wxTextCtrl(pHB, 1130, wxString(), wxDefaultPosition, ConvertDialogToPixels(wxSize(30, -1)));
    pWidth->Add(m_pWidth, 0, wxRIGHT, 6);
    pWidth->Add(new wxStaticText(pHB, wxID_ANY, "characters."), 0, wxALIGN_CENTER_VERTICAL);
    pHtml->Add(pWidth, 0, wxALL, 4);
    pHtml->Add(new wxStaticText(pHB, wxID_ANY, "A non-positive number means no wrapping."), 0, wxALL, 4);
  }
  pPage->Add(pHtml, 0, wxEXPAND | wxALL, 7);
  m_exportGroups[QLT_OUTPUT_HTML] = pHtml;

  // PDF.
  wxBoxSizer* pPdf = Row();
  wxStaticBoxSizer* pOrient = new wxStaticBoxSizer(wxVERTICAL, this, "Image Orientation");
  m_pDefaultOrient = new wxRadioButton(pOrient->GetStaticBox(), 3428, "Default", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
  m_pRotate = new wxRadioButton(pOrient->GetStaticBox(), 3429, "Rotate 90 degrees");
  pOrient->Add(m_pDefaultOrient, 0, wxALL, 4);
  pOrient->Add(m_pRotate, 0, wxALL, 4);
  wxStaticBoxSizer* pSize = new wxStaticBoxSizer(wxVERTICAL, this, "Page Size");
  m_pPageSize = new wxChoice(pSize->GetStaticBox(), 3431);
  // Eleven page-size rows (ids 32962 to 32972 inclusive) give indexes 0 to 10, the range Load
  // clamps to.
  for (unsigned nId = 32962; nId <= 32972; ++nId) m_pPageSize->Append(LoadWxString(nId));
  pSize->Add(m_pPageSize, 0, wxALL, 4);
  pPdf->Add(pOrient, 1, wxEXPAND | wxRIGHT, 7);
  pPdf->Add(pSize, 1, wxEXPAND);
  pPage->Add(pPdf, 0, wxEXPAND | wxALL, 7);
  // The PDF group is a plain row holding two static boxes, and it is shown or hidden as a whole.
  m_exportGroups[QLT_OUTPUT_PDF] = pPdf;

  // Markdown has nothing to set: fonts, colours and widths do not exist there. Its group says so,
  // so that the page does not look as if settings were missing.
  wxStaticBoxSizer* pMarkdown = new wxStaticBoxSizer(wxVERTICAL, this, "Markdown Export Properties");
  pMarkdown->Add(new wxStaticText(pMarkdown->GetStaticBox(), 1152,
                                  "README.md with the contents, and a page per section.\n"
                                  "Fonts, colours and column widths are left out."),
                 0, wxALL, 4);
  pPage->Add(pMarkdown, 0, wxEXPAND | wxALL, 7);
  m_exportGroups[QLT_OUTPUT_MARKDOWN] = pMarkdown;
  SetSizer(pPage);

  // The row is checked against the type list, mapped to its type and stored. Load then calls
  // ShowExportGroups, which switches the visible group.
  m_pOutputType->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    const int nSelection = e.GetSelection();
    if (nSelection < 0 || nSelection >= static_cast<int>(OutputTypes().size())) return;
    const int nType = OutputTypes()[static_cast<size_t>(nSelection)].nType;
    m_controller.Edit([nType](SPageValues& v) { v.nOutputType = nType; });
    Load();
  });
  // Binds a radio button to an edit of the page values, followed by a Load so the rest of the page
  // matches.
  auto radio = [this](wxRadioButton* p, std::function<void(SPageValues&)> fn) {
    p->Bind(wxEVT_RADIOBUTTON, [this, fn](wxCommandEvent&) {
      m_controller.Edit(fn);
      Load();
    });
  };
  radio(m_pDup, [](SPageValues& v) { v.textExport.m_bDuplicates = true; });
  radio(m_pNoDup, [](SPageValues& v) { v.textExport.m_bDuplicates = false; });
  // A delimiter button sets the text written between fields with the kind.
  auto delimiter = [this](wxRadioButton* p, int nKind) {
    p->Bind(wxEVT_RADIOBUTTON, [this, nKind](wxCommandEvent&) {
      // After Load the Other box is enabled only for the other kind, and shows the delimiter text
      // the controller set.
      m_controller.ChooseDelimiter(nKind);
      Load();
    });
  };
  delimiter(m_pComma, QLT_DELIM_COMMA);
  delimiter(m_pTab, QLT_DELIM_TAB);
  delimiter(m_pSpace, QLT_DELIM_SPACE);
  delimiter(m_pOtherDelim, QLT_DELIM_OTHER);
  radio(m_pPopup, [](SPageValues& v) { v.nPictureMode = 0; });
  radio(m_pLinks, [](SPageValues& v) { v.nPictureMode = 1; });
  radio(m_pDefaultOrient, [](SPageValues& v) { v.nOrientation = QLT_ORIENT_DEFAULT; });
  radio(m_pRotate, [](SPageValues& v) { v.nOrientation = QLT_ORIENT_ROTATED; });
  // The Other text is stored on every keystroke without a Load, so typing is not interrupted. Text
  // written by Load is skipped.
  m_pOther->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    if (m_bLoading) return;
    const CString s = FromWx(m_pOther->GetValue());
    m_controller.Edit([&s](SPageValues& v) { v.textExport.m_strDelimiter = s; });
  });
  m_pQualifier->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    const int n = e.GetSelection();
    m_controller.Edit([n](SPageValues& v) { v.textExport.m_nQualifier = n; });
  });
  m_pPageSize->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) {
    const int n = e.GetSelection();
    m_controller.Edit([n](SPageValues& v) { v.nPageSize = n; });
  });
  // Width text that is not a whole number (such as "12a" or an empty box) is ignored, and the last
  // stored width stays. A typed "-1" is stored, which the label below describes as no wrapping.
  if (m_pWidth)
    m_pWidth->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
      long n = 0;
      if (m_bLoading || !m_pWidth->GetValue().ToLong(&n)) return;
      m_controller.Edit([n](SPageValues& v) { v.nMaxColumnWidth = static_cast<int>(n); });
    });
}

void CWxFormatPage::BuildGeneralPage() {
  wxBoxSizer* pPage = new wxBoxSizer(wxVERTICAL);
  // Two columns, label then text box, with the box column taking the spare width.
  wxFlexGridSizer* pNames = new wxFlexGridSizer(2, 4, 8);
  pNames->AddGrowableCol(1);
  pNames->Add(new wxStaticText(this, wxID_ANY, "Author Name:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pAuthor = new wxTextCtrl(this, 1128);
  pNames->Add(m_pAuthor, 1, wxEXPAND);
  pNames->Add(new wxStaticText(this, wxID_ANY, "Organization Name:"), 0, wxALIGN_CENTER_VERTICAL);
  m_pOrganization = new wxTextCtrl(this, 1129);
  pNames->Add(m_pOrganization, 1, wxEXPAND);
  pPage->Add(pNames, 0, wxEXPAND | wxALL, 7);
  wxStaticBoxSizer* pLogo = new wxStaticBoxSizer(wxVERTICAL, this, "Logo");
  wxWindow* pLB = pLogo->GetStaticBox();
  // The preview: the picture the reports will show, scaled down to the internal logo's size when
  // larger, or a line saying it cannot be drawn.
  wxBoxSizer* pPreview = new wxBoxSizer(wxVERTICAL);
  // The preview keeps a fixed minimum area in device-independent pixels, so showing or hiding the
  // picture does not resize the group.
  pPreview->SetMinSize(pLB->FromDIP(wxSize(kLogoPreviewWidth, kLogoPreviewHeight)));
  m_pLogo = new wxStaticBitmap(pLB, 1137, wxBitmap());
  m_pNoPreview = new wxStaticText(pLB, wxID_ANY, LoadWxString(32888));  // "Picture Preview Unavailable"
  pPreview->AddStretchSpacer();
  pPreview->Add(m_pLogo, 0, wxALIGN_CENTER);
  // The picture and the unavailable text share the area; ShowLogo shows exactly one of them.
  pPreview->Add(m_pNoPreview, 0, wxALIGN_CENTER);
  pPreview->AddStretchSpacer();
  pLogo->Add(pPreview, 0, wxEXPAND | wxALL, 4);
  wxBoxSizer* pFile = Row();
  pFile->Add(new wxStaticText(pLB, wxID_ANY, "Picture File Path:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_pLogoFile = new wxTextCtrl(pLB, 1139, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  pFile->Add(m_pLogoFile, 1, wxRIGHT, 6);
  m_pChangeLogo = new wxButton(pLB, 1138, "&Change Logo");
  pFile->Add(m_pChangeLogo);
  pLogo->Add(pFile, 0, wxEXPAND | wxALL, 4);
  wxBoxSizer* pChecks = Row();
  m_pNoLogo = new wxCheckBox(pLB, 1140, "No Logo");
  m_pInternal = new wxCheckBox(pLB, 1141, "Use Internal");
  pChecks->Add(m_pNoLogo, 0, wxRIGHT, 10);
  pChecks->Add(m_pInternal);
  pLogo->Add(pChecks, 0, wxALL, 4);
  wxBoxSizer* pLink = Row();
  pLink->Add(new wxStaticText(pLB, wxID_ANY, "Associated HTML Link:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             6);
  m_pLogoLink = new wxTextCtrl(pLB, 1136);
  pLink->Add(m_pLogoLink, 1);
  pLogo->Add(pLink, 0, wxEXPAND | wxALL, 4);
  pPage->Add(pLogo, 0, wxEXPAND | wxALL, 7);
  SetSizer(pPage);

  // Binds a text box to a CString field of the page values through a member pointer. Each
  // keystroke is stored, except text written by Load.
  auto text = [this](wxTextCtrl* p, CString SPageValues::*pField) {
    p->Bind(wxEVT_TEXT, [this, p, pField](wxCommandEvent&) {
      if (m_bLoading) return;
      const CString s = FromWx(p->GetValue());
      m_controller.Edit([&](SPageValues& v) { v.*pField = s; });
    });
  };
  text(m_pAuthor, &SPageValues::strAuthor);
  text(m_pOrganization, &SPageValues::strOrganization);
  text(m_pLogoLink, &SPageValues::strLogoLink);
  // The box's only handler: it stores the value first, then shows it (greying out the logo's
  // settings or enabling them again).
  m_pNoLogo->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
    const bool b = e.IsChecked();
    m_controller.Edit([b](SPageValues& v) { v.bNoLogo = b; });
    Load();
  });
  // Load follows, so the path box switches between the internal logo's label and the file path.
  m_pInternal->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
    const bool b = e.IsChecked();
    m_controller.Edit([b](SPageValues& v) { v.bInternalLogo = b; });
    Load();
  });
  m_pChangeLogo->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // The filter's text is "label|pattern|...||"; the file dialog wants it without the closing bars.
    wxString filter = LoadWxString(32925);
    while (filter.EndsWith("|")) filter.RemoveLast();
    wxFileDialog dialog(this, "Change Logo", wxString(), wxString(), filter,
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK) return;
    // The picked file is decoded before it is stored, so a file that does not load never reaches
    // the page values.
    const wxString path = ChosenPath(dialog);
    wxImage image;
    // wxLogNull silences the toolkit's own log messages while it is in scope.
    const wxLogNull quiet;  // the refusal below says it once, in the program's own box
    if (!image.LoadFile(path)) {
      // The program's own message box, as every other message of the desktop ("Not a vaild image format!").
      CWxUIServices().MessageBox(FromWx(LoadWxString(32889)), MsgButtons::OK, MsgIcon::Error);
      return;
    }
    const CString strPath = FromWx(path);
    // Choosing a file turns off the internal logo, so the file is the one used.
    m_controller.Edit([&](SPageValues& v) {
      v.strLogoFile = strPath;
      v.bInternalLogo = false;
    });
    Load();
  });
}

// Builds the preview from the internal logo's pixels or the logo file. A failure leaves the image
// invalid, and the unavailable text is shown instead.
void CWxFormatPage::ShowLogo() {
  const SPageValues& v = m_controller.Values();
  wxImage image;
  if (v.bInternalLogo) {
    const QLTImage& logo = m_controller.InternalLogo();
    // Pixels are used only when their count is exactly width times height (a 150 by 85 logo needs
    // 12750); otherwise there is no preview.
    if (logo.nWidth > 0 && logo.pixels.size() == static_cast<size_t>(logo.nWidth) * logo.nHeight) {
      image.Create(logo.nWidth, logo.nHeight);
      for (int y = 0; y < logo.nHeight; ++y)
        for (int x = 0; x < logo.nWidth; ++x) {
          // Each pixel is treated as a COLORREF, with only its low 24 bits kept, and ToColour
          // converts its 0x00BBGGRR layout to red, green and blue.
          const wxColour c = ToColour(logo.pixels[static_cast<size_t>(y) * logo.nWidth + x] & 0xFFFFFF);
          image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    }
  } else if (!v.strLogoFile.empty()) {
    const wxLogNull quiet;  // a file that is gone or no picture says so in the preview, not in a box
    // A missing or unreadable file leaves the image invalid without raising an error.
    image.LoadFile(ToWx(v.strLogoFile));
  }
  const wxSize area = m_pLogo->GetParent()->FromDIP(wxSize(kLogoPreviewWidth, kLogoPreviewHeight));
  // Only a picture larger than the area is shrunk, by one factor for both sides so it keeps its
  // shape. A 300 by 100 picture in a 150 by 85 area gives min(0.5, 0.85) = 0.5, so 150 by 50.
  // Smaller pictures keep their size.
  if (image.IsOk() && (image.GetWidth() > area.x || image.GetHeight() > area.y)) {
    const double scale = std::min(static_cast<double>(area.x) / image.GetWidth(),
                                  static_cast<double>(area.y) / image.GetHeight());
    // Rounding down could reach 0 for a very thin picture; the max keeps each side at least 1.
    image.Rescale(std::max(1, static_cast<int>(image.GetWidth() * scale)),
                  std::max(1, static_cast<int>(image.GetHeight() * scale)), wxIMAGE_QUALITY_HIGH);
  }
  m_pLogo->SetBitmap(image.IsOk() ? wxBitmap(image) : wxBitmap());
  m_pLogo->Show(image.IsOk());
  m_pNoPreview->Show(!image.IsOk());
  // Without a logo its settings do not count: they are shown, but cannot be changed.
  for (wxWindow* p : {static_cast<wxWindow*>(m_pLogo), static_cast<wxWindow*>(m_pChangeLogo),
                      static_cast<wxWindow*>(m_pInternal), static_cast<wxWindow*>(m_pLogoFile),
                      static_cast<wxWindow*>(m_pLogoLink)})
    p->Enable(!v.bNoLogo);
  // Showing or hiding the picture and the text changes the sizer's contents, so the page is laid
  // out again.
  Layout();
}

// Commits a typed font size. It does nothing while Load runs or when the page has no size box.
void CWxFormatPage::OnSizeTyped() {
  if (m_bLoading || !m_pSize) return;
  const CString strText = FromWx(m_pSize->GetValue());
  // Text equal to the controller's size text is not sent again, so leaving the box without typing
  // changes nothing.
  if (strText == m_controller.GetSizeText()) return;
  m_controller.TypeSize(strText);
  // Load shows the size as the controller now keeps it.
  Load();
}

void CWxFormatPage::ShowSample() {
  // Only a font page with a text box has a sample to redraw.
  if (!m_pText || !m_controller.Info().bFont) return;
  m_pText->SetFont(PreviewFont(m_controller));
  m_pText->SetForegroundColour(ToColour(m_controller.Values().crFore));
  m_pText->Refresh();
}

void CWxFormatPage::ShowExportGroups() {
  const int nType = m_controller.Values().nOutputType;
  // The third argument makes Show recursive, so the group's controls are hidden along with it.
  // With HTML chosen, the TEXT, PDF and Markdown groups are hidden.
  for (const auto& [nGroupType, pGroup] : m_exportGroups) GetSizer()->Show(pGroup, nGroupType == nType, true);
  Layout();
}

void CWxFormatPage::Load() {
  // Everything written below raises no stored edits while m_bLoading is set; it is cleared only at
  // the end.
  m_bLoading = true;
  const SPageValues& v = m_controller.Values();
  // The page kind decides which controls exist, matching the choice made in the constructor.
  switch (m_controller.GetPage()) {
    case EPage::Export: {
      m_pOutputType->SetSelection(OutputTypeChoice(v.nOutputType));
      if (m_pFolder) {
        m_pFolder->ChangeValue(ToWx(v.strOutputFolder));
        // Moving the caret to the end keeps the last folder name visible when the path is longer
        // than the box.
        m_pFolder->SetInsertionPointEnd();  // the folder's own name is what tells folders apart
      }
      m_pDup->SetValue(v.textExport.m_bDuplicates);
      m_pNoDup->SetValue(!v.textExport.m_bDuplicates);
      wxRadioButton* delims[] = {m_pComma, m_pTab, m_pSpace, m_pOtherDelim};
      // The delimiter kind is clamped to the four buttons, so an out-of-range 7 selects Other and
      // -1 selects Comma.
      delims[std::clamp(v.textExport.m_nDelimiter, 0, 3)]->SetValue(true);
      m_pOther->ChangeValue(ToWx(v.textExport.m_strDelimiter));
      m_pOther->Enable(v.textExport.m_nDelimiter == QLT_DELIM_OTHER);
      m_pQualifier->SetSelection(std::clamp(v.textExport.m_nQualifier, 0, 2));
      (v.nPictureMode ? m_pLinks : m_pPopup)->SetValue(true);
      if (m_pWidth) m_pWidth->ChangeValue(wxString::Format("%d", v.nMaxColumnWidth));
      (v.nOrientation == QLT_ORIENT_ROTATED ? m_pRotate : m_pDefaultOrient)->SetValue(true);
      // The stored page size is clamped to the eleven rows.
      m_pPageSize->SetSelection(std::clamp(v.nPageSize, 0, 10));
      ShowExportGroups();
      break;
    }
    case EPage::General:
      m_pAuthor->ChangeValue(ToWx(v.strAuthor));
      m_pOrganization->ChangeValue(ToWx(v.strOrganization));
      // With the internal logo the path box shows its label instead of a file path.
      m_pLogoFile->ChangeValue(v.bInternalLogo ? LoadWxString(IDS_INTERNAL_LOGO) : ToWx(v.strLogoFile));
      m_pLogoFile->SetInsertionPointEnd();  // a long path shows its file name
      m_pLogoLink->ChangeValue(ToWx(v.strLogoLink));
      m_pNoLogo->SetValue(v.bNoLogo);
      m_pInternal->SetValue(v.bInternalLogo);
      // ShowLogo also enables or disables the logo's controls to match the No Logo box.
      ShowLogo();
      break;
    default: {
      const SPageInfo& info = m_controller.Info();
      // The text is rewritten only when it differs from the box, so an unchanged text is not
      // rewritten on each reload.
      if (m_pText->GetValue() != ToWx(v.strText)) m_pText->ChangeValue(ToWx(v.strText));
      if (info.bFont) {
        const LOGFONT& lf = m_controller.Font().GetFont();
        // A face the system lacks is still shown, so that the page says what the record holds.
        const wxString face = ToWx(m_controller.GetFaceName());
        if (!face.empty() && m_pFace->FindString(face, true) == wxNOT_FOUND) m_pFace->Append(face);
        m_pFace->SetStringSelection(face);
        // A size that ListedSize finds among the list entries (non-zero) selects that row; any
        // other size shows the controller's size text as typed.
        const int nListed = ListedSize(m_controller.GetSizeText());
        if (nListed)
          m_pSize->SetStringSelection(wxString::Format("%d", nListed));
        else
          m_pSize->ChangeValue(ToWx(m_controller.GetSizeText()));
        m_pBold->SetValue(lf.lfWeight >= FW_BOLD);
        m_pItalic->SetValue(lf.lfItalic != 0);
        m_pUnderline->SetValue(lf.lfUnderline != 0);
        m_pStrike->SetValue(lf.lfStrikeOut != 0);
        m_pFore->SetColour(ToColour(v.crFore));
        if (m_pBack) m_pBack->SetColour(ToColour(v.crBack));
      }
      // The row whose alignment value matches is selected; a value with no row leaves the
      // selection as it was.
      if (m_pAlign)
        for (size_t i = 0; i < m_alignValues.size(); ++i)
          if (m_alignValues[i] == v.nAlign) m_pAlign->SetSelection(static_cast<int>(i));
      // Any layout other than hierarchical shows as tabular (row 0).
      if (m_pLayout) m_pLayout->SetSelection(v.nLayout == QLT_LAYOUT_HIERARCHICAL ? 1 : 0);
      // The sample is redrawn last, after all font values are in place.
      ShowSample();
    }
  }
  m_bLoading = false;
}
