// The pages of the property and preference sheets: a text box, the "Fonts && Colors" group and,
// where the record has them, alignment, layout and macros; the export page; the general page.
// One class builds every kind from the page's table row; the controller (CQLTFormatPage) keeps the
// values and the rules, the page shows them and forwards every change.
#pragma once

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>
#include <map>

#include "quillet/editor/format_page.h"
#include "quillet/ui/wx/app_base_dialog.h"

class CWxFormatPage : public QLTBasePPage {
 public:
  // pApply: the preference pages' "Apply to the Current Template" (null on item pages).
  CWxFormatPage(wxWindow* pParent, CQLTFormatPage& controller, IFontCatalogue* pFonts,
                std::function<void()> fnApply = nullptr, std::function<void(bool)> fnApplyAll = nullptr);
  // Shows the controller's values again.
  void Load();
  CQLTFormatPage& Controller() { return m_controller; }
  wxComboBox* SizeBox() { return m_pSize; }
  wxChoice* FaceBox() { return m_pFace; }
  wxCheckBox* BoldBox() { return m_pBold; }

 private:
  void BuildFontPage(IFontCatalogue* pFonts);
  void BuildExportPage();
  void BuildGeneralPage();
  void ShowSample();
  void ShowExportGroups();
  void OnSizeTyped();
  void ShowLogo();

  CQLTFormatPage& m_controller;
  std::function<void()> m_fnApply;
  std::function<void(bool)> m_fnApplyAll;
  bool m_bLoading = false;
  // Font pages.
  wxTextCtrl* m_pText = nullptr;
  wxChoice* m_pFace = nullptr;
  wxComboBox* m_pSize = nullptr;
  wxCheckBox *m_pBold = nullptr, *m_pItalic = nullptr, *m_pUnderline = nullptr, *m_pStrike = nullptr;
  wxColourPickerCtrl *m_pFore = nullptr, *m_pBack = nullptr;
  wxChoice *m_pAlign = nullptr, *m_pLayout = nullptr, *m_pMacros = nullptr;
  std::vector<int> m_alignValues;
  // Export page.
  wxChoice *m_pOutputType = nullptr, *m_pQualifier = nullptr, *m_pPageSize = nullptr;
  wxTextCtrl *m_pFolder = nullptr, *m_pOther = nullptr, *m_pWidth = nullptr;
  wxRadioButton *m_pDup = nullptr, *m_pNoDup = nullptr, *m_pComma = nullptr, *m_pTab = nullptr,
                *m_pSpace = nullptr, *m_pOtherDelim = nullptr, *m_pPopup = nullptr, *m_pLinks = nullptr,
                *m_pDefaultOrient = nullptr, *m_pRotate = nullptr;
  // The export page's group of each output type that has settings of its own; a type without one
  // shows none.
  std::map<int, wxSizer*> m_exportGroups;
  // General page.
  wxTextCtrl *m_pAuthor = nullptr, *m_pOrganization = nullptr, *m_pLogoFile = nullptr, *m_pLogoLink = nullptr;
  wxCheckBox *m_pNoLogo = nullptr, *m_pInternal = nullptr;
  wxButton* m_pChangeLogo = nullptr;
  wxStaticBitmap* m_pLogo = nullptr;     // the preview, when the picture can be drawn
  wxStaticText* m_pNoPreview = nullptr;  // in its place when it cannot
};
