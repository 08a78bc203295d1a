// The properties sheet as a user meets it: opened from the editor's layout list with Enter, the
// pages of every kind of line, the font and colour group writing through to the template at once,
// sizes typed as a user types them, and "Add Macro".
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "quillet/template/output_type.h"
#include "quillet/template/template.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/sheets_fixture.h"

namespace {

using namespace gui;

class PropertiesSheet : public SheetsFixture {};

// A choice made in a drop-down list: its pop-up is a separate GTK menu, so the selection is made
// and announced as the pop-up would.
void Choose(wxChoice* pChoice, const wxString& item) {
  ASSERT_NE(pChoice, nullptr);
  ASSERT_TRUE(pChoice->SetStringSelection(item)) << item;
  wxCommandEvent event(wxEVT_CHOICE, pChoice->GetId());
  event.SetInt(pChoice->GetSelection());
  event.SetString(item);
  pChoice->Command(event);
}

void PickColour(wxColourPickerCtrl* pPicker, const wxColour& colour) {
  ASSERT_NE(pPicker, nullptr);
  pPicker->SetColour(colour);
  wxColourPickerEvent event(pPicker, pPicker->GetId(), colour);
  pPicker->GetEventHandler()->ProcessEvent(event);
}

// Types a size into the size box and leaves it with Enter.
void TypeSize(wxComboBox* pSize, const wxString& text) {
  TypeText(pSize, text);
  PressKey(WXK_RETURN);
}

TEST_F(PropertiesSheet, EveryKindOfLineGetsItsPagesAndEveryPageFits) {
  UseExample("schema-document");
  struct Case {
    int nKind;
    bool bPicture;  // a line of the diagram section (below a picture object)
    std::vector<wxString> pages;
  };
  const std::vector<wxString> document = {"Properties", "Title", "Header", "Footer", "Definition", "Export"};
  const Case cases[] = {
      {QLT_ENTRY_DOCUMENT, false, document},
      {QLT_ENTRY_DOC_GROUP, false, document},
      {QLT_ENTRY_DOC_CHOICE, false, document},
      {QLT_ENTRY_SECTION, false, {"Properties", "Section"}},
      {QLT_ENTRY_TABLE, false, {"Properties", "Table"}},
      {QLT_ENTRY_COLUMN, false, {"Properties", "Column Header", "Column Cell"}},
      {QLT_ENTRY_TABLE, true, {"Properties", "Table"}},
      {QLT_ENTRY_COLUMN, true, {"Properties", "Column Header", "Column Cell"}},
  };
  WithEditor([&](wxWindow* pEditor) {
    wxVListBox* pList = LayoutList(pEditor);
    for (const Case& c : cases) {
      int nLine = -1;
      const auto& entries = Editor().List().Entries();
      for (size_t i = 0; i < entries.size() && nLine < 0; ++i)
        if (entries[i].nKind == c.nKind &&
            (ClassifyEntry(CQLTTemplate::Instance(), entries[i].nItem, entries[i].path) ==
             QLT_ENTRY_PICTURE) == c.bPicture)
          nLine = static_cast<int>(i);
      ASSERT_GE(nLine, 0) << "no line of kind " << c.nKind << (c.bPicture ? " below a picture" : "");
      wxWindow* pSheet = OpenPropertiesOn(pList, nLine);
      ASSERT_NE(pSheet, nullptr);
      wxBookCtrlBase* pBook = Book(pSheet);
      ASSERT_TRUE(WaitUntil([&] { return PageTitles(pBook) == c.pages; }, 3s)) << "kind " << c.nKind;
      const wxRect screen(wxGetDisplaySize());
      EXPECT_TRUE(screen.Contains(pSheet->GetScreenRect())) << "the sheet leaves the screen";
      EXPECT_TRUE(pSheet->GetSize().x <= 1024 && pSheet->GetSize().y <= 768)
          << "the sheet needs more than a 1024x768 screen";
      // Every tab can be seen and clicked (no scroll arrows to find), and nothing on a page is cut off.
      for (size_t i = 0; i < c.pages.size(); ++i) {
        ClickTab(pBook, static_cast<int>(i));
        ExpectControlsInside(pBook->GetPage(i), "kind " + std::to_string(c.nKind) + (c.bPicture ? "p" : "") +
                                                    " page " + c.pages[i].ToStdString());
        Screenshot("properties-kind" + std::to_string(c.nKind) + (c.bPicture ? "p-" : "-") +
                   std::to_string(i));
      }
    }
  });
}

TEST_F(PropertiesSheet, FontAndColourGroupWritesThroughAtOnce) {
  UseExample("sql-tables");
  WithEditor([&](wxWindow* pEditor) {
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    wxVListBox* pList = LayoutList(pEditor);
    const int nLine = FindLine(Editor(), QLT_ENTRY_SECTION, "'Tables' section");
    wxWindow* pSheet = OpenPropertiesOn(pList, nLine);
    ASSERT_NE(pSheet, nullptr);
    wxBookCtrlBase* pBook = Book(pSheet);
    ClickTab(pBook, 1);
    wxWindow* pPage = pBook->GetPage(1);
    const int nItem = Editor().List().GetEntry(nLine).nItem;
    auto* pFormat = dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(nItem)->GetFormat());
    ASSERT_NE(pFormat, nullptr);
    ASSERT_EQ(pFormat->GetFont()->lfWeight, FW_BOLD);
    tmpl.SetSaved(1);

    TypeText(Control<wxTextCtrl>(pPage, 1054), "Ferry tables");
    Choose(Control<wxChoice>(pPage, 3410), "DejaVu Serif");
    TypeSize(Control<wxComboBox>(pPage, 3426), "15");
    Click(Control<wxCheckBox>(pPage, 3370));  // Bold off
    Click(Control<wxCheckBox>(pPage, 3371));  // Italic on
    PickColour(Control<wxColourPickerCtrl>(pPage, 1102), wxColour(0x12, 0x34, 0x56));
    PickColour(Control<wxColourPickerCtrl>(pPage, 1103), wxColour(0xAB, 0xCD, 0xEF));
    Choose(Control<wxChoice>(pPage, 1060), "Hierarchical");

    EXPECT_TRUE(WaitUntil([&] { return pFormat->m_strName == "Ferry tables"; }, 3s)) << pFormat->m_strName;
    EXPECT_EQ(FaceName(*pFormat->GetFont()), "DejaVu Serif");
    EXPECT_EQ(pFormat->GetFont()->lfHeight, 15);
    EXPECT_EQ(pFormat->GetFont()->lfWeight, FW_NORMAL);
    EXPECT_EQ(pFormat->GetFont()->lfItalic, 1);
    EXPECT_EQ(pFormat->m_crFore, 0x563412u);
    EXPECT_EQ(pFormat->m_crBack, 0xEFCDABu);
    EXPECT_EQ(pFormat->m_nLayout, 1);
    EXPECT_EQ(tmpl.IsSaved(), 0) << "every change marks the template modified";
    EXPECT_EQ(Control<wxComboBox>(pPage, 3426)->GetValue(), "15");
    // The layout list shows the new name.
    EXPECT_NE(FindLine(Editor(), QLT_ENTRY_SECTION, "'Ferry tables' section"), -1);

    // Closing the sheet keeps every change (there is nothing to undo).
    Click(pSheet->FindWindow(wxID_CLOSE));
    EXPECT_TRUE(WaitUntil([] { return FindShownWindow("Properties") == nullptr; }, 3s));
    EXPECT_EQ(pFormat->m_strName, "Ferry tables");
    EXPECT_EQ(pFormat->GetFont()->lfHeight, 15);
  });
}

TEST_F(PropertiesSheet, TypedSizesAsAUserTypesThem) {
  UseExample("sql-tables");
  // Each step on the column header page: a face chosen (or none), then a size typed.
  struct Step {
    const char* pszFace;
    const char* pszTyped;
    int nSize;  // the size afterwards, shown in the box too
  };
  const Step steps[] = {
      {"DejaVu Sans", "12", 12},  // a listed size
      {nullptr, "15", 15},        // any whole number for an outline face
      {nullptr, "1x", 15},        // letters never change the size
      {nullptr, "0", 15},         // nor zero
      {nullptr, "-4", 15},        // nor a negative number
      {nullptr, "99999", 15},     // nor one beyond the largest
      {"Fixed", nullptr, 10},     // a bitmap face cannot show 15: 10
      {nullptr, "15", 10},        // nor can it be typed
      {nullptr, "24", 24},        // a listed size it can
      {"DejaVu Serif", "7", 7},   // an outline face again
  };
  WithEditor([&](wxWindow* pEditor) {
    const int nLine = FindLine(Editor(), QLT_ENTRY_COLUMN);
    wxWindow* pSheet = OpenPropertiesOn(LayoutList(pEditor), nLine);
    ASSERT_NE(pSheet, nullptr);
    wxBookCtrlBase* pBook = Book(pSheet);
    ClickTab(pBook, 1);
    wxWindow* pPage = pBook->GetPage(1);
    auto* pSize = Control<wxComboBox>(pPage, 1083);
    ASSERT_NE(pSize, nullptr);
    for (const Step& step : steps) {
      const std::string what =
          std::string(step.pszFace ? step.pszFace : "") + " " + (step.pszTyped ? step.pszTyped : "");
      if (step.pszFace) Choose(Control<wxChoice>(pPage, 1082), step.pszFace);
      if (step.pszTyped) TypeSize(pSize, step.pszTyped);
      auto* pFormat = dynamic_cast<CQLTColFormat*>(Editor().Sheet().GetFormat());
      ASSERT_NE(pFormat, nullptr);
      EXPECT_TRUE(WaitUntil([&] { return pFormat->GetHeaderFont()->lfHeight == step.nSize; }, 2s))
          << what << ": " << pFormat->GetHeaderFont()->lfHeight;
      EXPECT_EQ(pSize->GetValue(), wxString::Format("%d", step.nSize)) << what;
    }
    // Leaving the box with Tab takes the typed size as Enter does.
    TypeText(pSize, "17");
    PressKey(WXK_TAB);
    auto* pFormat = dynamic_cast<CQLTColFormat*>(Editor().Sheet().GetFormat());
    EXPECT_TRUE(WaitUntil([&] { return pFormat->GetHeaderFont()->lfHeight == 17; }, 2s));
  });
}

TEST_F(PropertiesSheet, AddMacroPutsTheKeywordAtTheCaret) {
  UseExample("sql-tables");
  WithEditor([&](wxWindow* pEditor) {
    wxWindow* pSheet = OpenPropertiesOn(LayoutList(pEditor), FindLine(Editor(), QLT_ENTRY_DOCUMENT));
    ASSERT_NE(pSheet, nullptr);
    wxBookCtrlBase* pBook = Book(pSheet);
    ClickTab(pBook, 2);  // Header
    wxWindow* pPage = pBook->GetPage(2);
    auto* pText = Control<wxTextCtrl>(pPage, 1047);
    auto* pMacros = Control<wxChoice>(pPage, 1024);
    ASSERT_TRUE(pText && pMacros);
    TypeText(pText, "Printed by us");
    pText->SetInsertionPoint(8);  // before "by"
    Choose(pMacros, "Year as decimal number");
    Click(pPage->FindWindow(1127));
    CQLTDocFormat* pDoc = CQLTTemplate::Instance().GetDocumentFormat();
    EXPECT_TRUE(WaitUntil([&] { return pDoc->m_strHeader == "Printed %Year by us"; }, 2s))
        << pDoc->m_strHeader;
    EXPECT_EQ(pText->GetValue(), "Printed %Year by us");
  });
}

TEST_F(PropertiesSheet, ExportPageShowsTheGroupOfTheChosenTypeAndKeepsItsSettings) {
  UseExample("schema-document");
  WithEditor([&](wxWindow* pEditor) {
    wxWindow* pSheet = OpenPropertiesOn(LayoutList(pEditor), FindLine(Editor(), QLT_ENTRY_DOCUMENT));
    ASSERT_NE(pSheet, nullptr);
    wxBookCtrlBase* pBook = Book(pSheet);
    ClickTab(pBook, 5);
    wxWindow* pPage = pBook->GetPage(5);
    CQLTTemplate& tmpl = CQLTTemplate::Instance();
    CQLTDocFormat* pDoc = tmpl.GetDocumentFormat();
    // Which export group shows for each type: TEXT's delimiters, HTML's column width, PDF's page
    // size, Markdown's note that it has nothing to set.
    struct Case {
      const char* pszType;
      int nType;
      int nShownId;  // a control of the type's group
    };
    const Case cases[] = {{"HTML", QLT_OUTPUT_HTML, 1130},
                          {"PDF", QLT_OUTPUT_PDF, 3431},
                          {"Markdown", QLT_OUTPUT_MARKDOWN, 1152},
                          {"TEXT", QLT_OUTPUT_TEXT, 1111}};
    for (const Case& c : cases) {
      Choose(Control<wxChoice>(pPage, 1105), c.pszType);
      EXPECT_EQ(tmpl.GetOutputType(), c.nType) << c.pszType;
      for (int nId : {1130, 3431, 1152, 1111})
        EXPECT_EQ(pPage->FindWindow(nId)->IsShownOnScreen(), nId == c.nShownId) << c.pszType << " " << nId;
      // The document's choices in the layout list follow.
      EXPECT_NE(FindLine(Editor(), QLT_ENTRY_DOC_CHOICE, c.pszType), -1) << c.pszType;
      ExpectControlsInside(pPage, std::string("export page, ") + c.pszType);
      Screenshot(std::string("properties-export-") + c.pszType);
    }
    // TEXT: "Other" enables its box, and what is typed there is the delimiter.
    auto* pOther = Control<wxTextCtrl>(pPage, 1111);
    EXPECT_FALSE(pOther->IsEnabled());
    Click(pPage->FindWindow(1116));
    EXPECT_TRUE(WaitUntil([&] { return pOther->IsEnabled(); }, 2s));
    TypeText(pOther, ";");
    EXPECT_TRUE(WaitUntil([&] { return pDoc->m_TextExport.m_strDelimiter == ";"; }, 2s));
    EXPECT_EQ(pDoc->m_TextExport.m_nDelimiter, QLT_DELIM_OTHER);
    Click(pPage->FindWindow(1107));  // No Duplicates
    EXPECT_TRUE(WaitUntil([&] { return !pDoc->m_TextExport.m_bDuplicates; }, 2s));
  });
}

// A new template's export page shows what its record holds and writes what it shows: the picture
// orientation (1 draws pictures as they are, 0 turns them) and, with each delimiter button, the
// text the TEXT export writes between fields.
TEST_F(PropertiesSheet, ExportPageOfANewTemplateWritesTheValuesItShows) {
  WithEditor([&](wxWindow* pEditor) {
    wxWindow* pSheet = OpenPropertiesOn(LayoutList(pEditor), FindLine(Editor(), QLT_ENTRY_DOCUMENT));
    ASSERT_NE(pSheet, nullptr);
    wxBookCtrlBase* pBook = Book(pSheet);
    ClickTab(pBook, 5);
    wxWindow* pPage = pBook->GetPage(5);
    CQLTDocFormat* pDoc = CQLTTemplate::Instance().GetDocumentFormat();
    ASSERT_NE(pDoc, nullptr);

    Choose(Control<wxChoice>(pPage, 1105), "PDF");
    auto* pDefault = Control<wxRadioButton>(pPage, 3428);
    auto* pRotate = Control<wxRadioButton>(pPage, 3429);
    ASSERT_TRUE(pDefault && pRotate);
    EXPECT_EQ(pDoc->m_nOrientation, QLT_ORIENT_DEFAULT);
    EXPECT_TRUE(pDefault->GetValue()) << "a new template draws its pictures upright";
    EXPECT_FALSE(pRotate->GetValue());
    Click(pRotate);
    EXPECT_TRUE(WaitUntil([&] { return pDoc->m_nOrientation == QLT_ORIENT_ROTATED; }, 2s));
    Click(pDefault);
    EXPECT_TRUE(WaitUntil([&] { return pDoc->m_nOrientation == QLT_ORIENT_DEFAULT; }, 2s));

    Choose(Control<wxChoice>(pPage, 1105), "TEXT");
    struct Case {
      int nButton;
      const char* pszTyped;  // typed into the "Other" box after the click
      const char* pszDelimiter;
      int nKind;
    };
    const Case cases[] = {
        {1109, nullptr, "\t", QLT_DELIM_TAB},  {1110, nullptr, " ", QLT_DELIM_SPACE},
        {1116, nullptr, " ", QLT_DELIM_OTHER}, {1116, ";", ";", QLT_DELIM_OTHER},
        {1108, nullptr, ",", QLT_DELIM_COMMA},
    };
    for (const Case& c : cases) {
      Click(pPage->FindWindow(c.nButton));
      if (c.pszTyped) TypeText(Control<wxTextCtrl>(pPage, 1111), c.pszTyped);
      EXPECT_TRUE(WaitUntil([&] { return pDoc->m_TextExport.m_strDelimiter == c.pszDelimiter; }, 2s))
          << c.nButton << ": \"" << pDoc->m_TextExport.m_strDelimiter << "\"";
      EXPECT_EQ(pDoc->m_TextExport.m_nDelimiter, c.nKind) << c.nButton;
      if (c.nKind == QLT_DELIM_TAB) Screenshot("properties-export-new-template-tab");
    }
  });
}

// A line wider than the layout list scrolls sideways, as far as the widest line reaches; the
// range follows the lines as they change.
TEST_F(PropertiesSheet, ALongNameScrollsTheLayoutListSideways) {
  UseExample("sql-tables");
  WithEditor([&](wxWindow* pEditor) {
    wxVListBox* pList = LayoutList(pEditor);
    ASSERT_NE(pList, nullptr);
    const int nBefore = pList->GetScrollRange(wxHORIZONTAL);
    const int nLine = FindLine(Editor(), QLT_ENTRY_SECTION, "'Tables' section");
    wxWindow* pSheet = OpenPropertiesOn(pList, nLine);
    ASSERT_NE(pSheet, nullptr);
    wxBookCtrlBase* pBook = Book(pSheet);
    ClickTab(pBook, 1);
    auto* pName = Control<wxTextCtrl>(pBook->GetPage(1), 1054);
    ASSERT_NE(pName, nullptr);
    const wxString name(80, 'W');
    TypeText(pName, name);
    ASSERT_TRUE(WaitUntil([&] { return pList->GetScrollRange(wxHORIZONTAL) > nBefore; }, 3s));
    // The range holds the whole line: its text alone is wider than the list.
    wxClientDC dc(pList);
    dc.SetFont(pList->GetFont().Bold());
    EXPECT_GT(pList->GetScrollRange(wxHORIZONTAL), dc.GetTextExtent(name).x);
    EXPECT_GT(pList->GetScrollRange(wxHORIZONTAL), pList->GetScrollThumb(wxHORIZONTAL));
    EXPECT_EQ(pList->GetScrollThumb(wxHORIZONTAL), pList->GetClientSize().x);
    Screenshot("layout-list-long-line");
    TypeText(pName, "Tables");
    EXPECT_TRUE(WaitUntil([&] { return pList->GetScrollRange(wxHORIZONTAL) == nBefore; }, 3s));
  });
}

}  // namespace
