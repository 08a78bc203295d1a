// The preferences sheet as a user meets it: opened from the editor's menu, every page reachable,
// OK writing the preferences file (which reads back the same), Cancel keeping it, and "Apply to
// the Current Template" answered No, Yes, and Yes with "Apply All Preferences".
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "quillet/template/preferences.h"
#include "quillet/template/template.h"
#include "quillet/ui/wx/font_colours.h"
#include "quillet/ui/wx/layout_list_window.h"
#include "tests/gui/gui_harness.h"
#include "tests/gui/sheets_fixture.h"

namespace {

using namespace gui;

// Page indices in the book's order; they must match the titles the first test expects.
enum { kTitle, kHeader, kFooter, kSection, kTable, kColumnHeader, kColumnCell, kExport, kGeneral };

class PreferencesSheet : public SheetsFixture {
 protected:
  // Opens "Quillet Preferences" from the editor's Edit menu and runs script inside it; the sheet is
  // closed with Cancel when the script leaves it open.
  void WithPreferences(wxWindow* pEditor, const std::function<void(wxWindow*, wxBookCtrlBase*)>& script) {
    // Sending the menu event returns only when the sheet's modal loop ends, which is why it is the
    // open step of RunModal.
    RunModal(
        [&] {
          // The menu bar's pop-ups are GTK menus of their own: the command is sent as the menu sends it.
          wxCommandEvent menu(wxEVT_MENU, QLT_CMD_PREFERENCES - kEditorMenuShift);
          // The event carries the command's id less kEditorMenuShift, which is the id the menu's
          // item carries.
          pEditor->GetEventHandler()->ProcessEvent(menu);
        },
        [&] {
          wxWindow* pSheet = WaitForWindow("Quillet Preferences");
          ASSERT_NE(pSheet, nullptr);
          script(pSheet, Book(pSheet));
        });
  }
  // Reads the whole file in binary mode; a missing file gives an empty string.
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string PreferencesFile() const { return settings + "/QLTPreferences.pref"; }
};

// The size is typed into the combo box with id 3426 and ended with Enter, as a user ends an entry.
void TypeSizeOn(wxWindow* pPage, const wxString& text) {
  TypeText(Control<wxComboBox>(pPage, 3426), text);
  PressKey(WXK_RETURN);
}

TEST_F(PreferencesSheet, EveryPageCanBeReachedAndNothingIsCutOff) {
  UseExample("sql-tables");
  WithEditor([&](wxWindow* pEditor) {
    WithPreferences(pEditor, [&](wxWindow* pSheet, wxBookCtrlBase* pBook) {
      const std::vector<wxString> titles = {"Title",         "Header",      "Footer", "Section", "Table",
                                            "Column Header", "Column Cell", "Export", "General"};
      EXPECT_EQ(PageTitles(pBook), titles);
      EXPECT_TRUE(wxRect(wxGetDisplaySize()).Contains(pSheet->GetScreenRect()))
          << "the sheet leaves the screen";
      EXPECT_TRUE(pSheet->GetSize().x <= 1024 && pSheet->GetSize().y <= 768)
          << "the sheet needs more than a 1024x768 screen";
      // The pages are visited from last to first, each through its tab, since a page is filled
      // only when it first shows; the face choice's id depends on the page.
      for (int i = static_cast<int>(titles.size()) - 1; i >= 0; --i) {
        ClickTab(pBook, i);
        wxWindow* pPage = pBook->GetPage(static_cast<size_t>(i));
        ExpectControlsInside(pPage, "page " + titles[static_cast<size_t>(i)].ToStdString());
        // A page is filled from the preferences when it first shows.
        if (auto* pFace = Control<wxChoice>(pPage, i == kColumnHeader ? 1082
                                                   : i == kColumnCell ? 1088
                                                                      : 3410)) {
          // The default face comes from SetDefaults in SetUp.
          EXPECT_EQ(pFace->GetStringSelection(), "Times New Roman") << titles[static_cast<size_t>(i)];
        }
        Screenshot("preferences-" + std::to_string(i));
      }
      // The sheet grows, and the pages' controls with it.
      auto* pText = Control<wxTextCtrl>(pBook->GetPage(kTitle), 1020);
      ClickTab(pBook, kTitle);
      const wxSize before = pText->GetSize();
      // The sheet grows by 120 by 100, and the sample box must grow in both directions within 2
      // seconds.
      pSheet->SetSize(pSheet->GetSize() + wxSize(120, 100));
      EXPECT_TRUE(
          WaitUntil([&] { return pText->GetSize().x > before.x && pText->GetSize().y > before.y; }, 2s))
          << "the sample box stays " << before.x << "x" << before.y;
    });
  });
}

TEST_F(PreferencesSheet, OkWritesThePreferencesFileWhichReadsBackTheSame) {
  UseExample("sql-tables");
  WithEditor([&](wxWindow* pEditor) {
    // The template's header font is copied before the sheet opens, so that it can be compared byte
    // for byte after OK.
    const LOGFONT docHeader = *CQLTTemplate::Instance().GetDocumentFormat()->GetHeaderFont();
    WithPreferences(pEditor, [&](wxWindow* pSheet, wxBookCtrlBase* pBook) {
      ClickTab(pBook, kHeader);
      wxWindow* pHeader = pBook->GetPage(kHeader);
      TypeSizeOn(pHeader, "20");
      auto* pAlign = Control<wxChoice>(pHeader, 1023);
      // SetSelection sends no event, so a choice event carrying index 2 is delivered through
      // Command; index 2 must store QLT_ALIGN_CENTER.
      pAlign->SetSelection(2);
      wxCommandEvent choice(wxEVT_CHOICE, 1023);
      choice.SetInt(2);
      pAlign->Command(choice);
      ClickTab(pBook, kGeneral);
      TypeText(Control<wxTextCtrl>(pBook->GetPage(kGeneral), 1128), "Ada Byron");
      // Nothing is stored before OK.
      EXPECT_EQ(CQLTPreferences::Instance().m_strAuthor, "Your Name");
      Click(pSheet->FindWindow(wxID_OK));
      EXPECT_TRUE(WaitUntil([] { return FindShownWindow("Quillet Preferences") == nullptr; }, 3s));
    });
    const CQLTPreferences& prefs = CQLTPreferences::Instance();
    // The typed size 20 becomes the header font's height.
    EXPECT_EQ(prefs.m_lfHeader.lfHeight, 20);
    EXPECT_EQ(prefs.m_nHeaderAlign, QLT_ALIGN_CENTER);
    EXPECT_EQ(prefs.m_strAuthor, "Ada Byron");
    CQLTPreferences reread;
    ASSERT_TRUE(reread.Load(PreferencesFile()));
    // The file read back must give the same bytes as the preferences held in memory.
    EXPECT_EQ(reread.ToBytes(), prefs.ToBytes());
    // OK alone leaves the open template as it was.
    EXPECT_EQ(std::memcmp(CQLTTemplate::Instance().GetDocumentFormat()->GetHeaderFont(), &docHeader,
                          sizeof(LOGFONT)),
              0);
  });
}

TEST_F(PreferencesSheet, CancelKeepsThePreferencesAndTheirFile) {
  UseExample("sql-tables");
  // The file is written first, so there is known content to compare after Cancel.
  ASSERT_TRUE(CQLTPreferences::Instance().Save(PreferencesFile()));
  const std::string before = FileText(PreferencesFile());
  const std::vector<std::uint8_t> values = CQLTPreferences::Instance().ToBytes();
  WithEditor([&](wxWindow* pEditor) {
    WithPreferences(pEditor, [&](wxWindow* pSheet, wxBookCtrlBase* pBook) {
      ClickTab(pBook, kSection);
      TypeSizeOn(pBook->GetPage(kSection), "30");
      ClickTab(pBook, kGeneral);
      TypeText(Control<wxTextCtrl>(pBook->GetPage(kGeneral), 1129), "Skerry Sound");
      Click(pSheet->FindWindow(wxID_CANCEL));
      EXPECT_TRUE(WaitUntil([] { return FindShownWindow("Quillet Preferences") == nullptr; }, 3s));
    });
  });
  EXPECT_EQ(CQLTPreferences::Instance().ToBytes(), values);
  EXPECT_EQ(FileText(PreferencesFile()), before);
}

TEST_F(PreferencesSheet, ApplyToTheCurrentTemplateAnsweredNoYesAndYesForAll) {
  UseExample("sql-tables");
  struct Case {
    const char* name;
    int nAnswer;     // the button clicked in the question
    bool bApplyAll;  // "Apply All Preferences" ticked on the section page
    bool bSectionApplied, bTitleApplied;
  };
  // Only Yes applies the section size to the template, and only "Apply All Preferences" also takes
  // the title colour along.
  const Case cases[] = {
      {"no", wxID_NO, false, false, false},
      {"yes", wxID_YES, false, true, false},
      {"yes, all", wxID_YES, true, true, true},
  };
  const wxColour red(0xC0, 0x10, 0x20);
  for (const Case& c : cases) {
    // Each case starts from the default preferences, and its own editor session.
    CQLTPreferences::Instance().SetDefaults();
    WithEditor([&](wxWindow* pEditor) {
      CQLTTemplate& tmpl = CQLTTemplate::Instance();
      // Item 1's format must be a section format, whose font height is compared after the sheet.
      auto* pSection = dynamic_cast<CQLTRepFormat*>(tmpl.GetItem(1)->GetFormat());
      ASSERT_NE(pSection, nullptr);
      const int nSectionSize = pSection->GetFont()->lfHeight;
      const COLORREF crTitle = tmpl.GetDocumentFormat()->m_crTitle;
      const std::vector<std::uint8_t> prefsBefore = CQLTPreferences::Instance().ToBytes();
      // The template is marked saved, so IsSaved shows afterwards whether applying changed it.
      tmpl.SetSaved(1);
      WithPreferences(pEditor, [&](wxWindow*, wxBookCtrlBase* pBook) {
        // The title page's colour changes too: only "Apply All Preferences" takes it along.
        ClickTab(pBook, kTitle);
        auto* pPicker = Control<wxColourPickerCtrl>(pBook->GetPage(kTitle), 1102);
        pPicker->SetColour(red);
        // SetColour sends no event, so the picker's event is processed by hand, as a pick would
        // send it.
        wxColourPickerEvent picked(pPicker, 1102, red);
        pPicker->GetEventHandler()->ProcessEvent(picked);
        ClickTab(pBook, kSection);
        wxWindow* pPage = pBook->GetPage(kSection);
        TypeSizeOn(pPage, "26");
        if (c.bApplyAll) Click(Control<wxCheckBox>(pPage, 1126));
        // The answerer is armed before the click on 1080 that asks the question.
        CDialogAnswerer answer("Quillet", c.nAnswer);
        Click(pPage->FindWindow(1080));
        EXPECT_TRUE(WaitUntil([&] { return answer.Answered(); }, 5s)) << c.name;
        EXPECT_EQ(answer.Message(), "Do you want to apply these settings to the current report template?");
      });
      EXPECT_EQ(pSection->GetFont()->lfHeight, c.bSectionApplied ? 26 : nSectionSize) << c.name;
      EXPECT_EQ(tmpl.GetDocumentFormat()->m_crTitle, c.bTitleApplied ? ToColorref(red) : crTitle) << c.name;
      EXPECT_EQ(tmpl.IsSaved(), c.bSectionApplied ? 0 : 1) << c.name << ": an applied change is a change";
      // The sheet was closed with Cancel: what Yes stored stays stored, No stored nothing.
      if (c.nAnswer == wxID_NO) {
        EXPECT_EQ(CQLTPreferences::Instance().ToBytes(), prefsBefore) << c.name;
      } else {
        EXPECT_EQ(CQLTPreferences::Instance().m_lfSection.lfHeight, 26) << c.name;
      }
    });
  }
}

TEST_F(PreferencesSheet, AnOpenPropertiesSheetShowsWhatApplyChanged) {
  UseExample("sql-tables");
  WithEditor([&](wxWindow* pEditor) {
    const int nLine = FindLine(Editor(), QLT_ENTRY_SECTION, "'Tables' section");
    wxWindow* pProperties = OpenPropertiesOn(LayoutList(pEditor), nLine);
    ASSERT_NE(pProperties, nullptr);
    wxBookCtrlBase* pPropertyBook = Book(pProperties);
    ClickTab(pPropertyBook, 1);
    wxWindow* pSectionPage = pPropertyBook->GetPage(1);
    // The format shown by the properties sheet is kept, so that it can be checked after the
    // preferences sheet closes.
    auto* pFormat = dynamic_cast<CQLTRepFormat*>(Editor().Sheet().GetFormat());
    ASSERT_NE(pFormat, nullptr);
    WithPreferences(pEditor, [&](wxWindow* pSheet, wxBookCtrlBase* pBook) {
      ClickTab(pBook, kSection);
      TypeSizeOn(pBook->GetPage(kSection), "26");
      CDialogAnswerer yes("Quillet", wxID_YES);
      Click(pBook->GetPage(kSection)->FindWindow(1080));
      EXPECT_TRUE(WaitUntil([&] { return yes.Answered(); }, 5s));
      Click(pSheet->FindWindow(wxID_OK));
    });
    EXPECT_EQ(pFormat->GetFont()->lfHeight, 26);
    // The properties page's size box shows 26 at once, without being opened again.
    EXPECT_EQ(Control<wxComboBox>(pSectionPage, 3426)->GetValue(), "26");
    // A change on the properties page keeps the applied size.
    Click(Control<wxCheckBox>(pSectionPage, 3371));
    EXPECT_TRUE(WaitUntil([&] { return pFormat->GetFont()->lfItalic == 1; }, 2s));
    EXPECT_EQ(pFormat->GetFont()->lfHeight, 26);
  });
}

TEST_F(PreferencesSheet, GeneralPagePreviewsTheLogo) {
  const std::string picture = reports + "/logo.png";
  ASSERT_TRUE(wxImage(300, 100).SaveFile(picture, wxBITMAP_TYPE_PNG));
  const std::string text = reports + "/logo.txt";
  std::ofstream(text) << "not a picture";
  struct Case {
    const char* name;
    bool bLogo, bInternal;
    std::string file;
    wxSize preview;  // the picture shown; empty: "Picture Preview Unavailable"
  };
  // A picture of 300 by 100 is shown at 150 by 50, keeping its 3:1 shape; the internal logo is
  // shown at 150 by 85.
  const Case cases[] = {
      {"internal", true, true, "", wxSize(150, 85)},
      {"a picture, scaled down", true, false, picture, wxSize(150, 50)},
      {"no picture", true, false, text, wxSize()},
      {"a file that is gone", true, false, reports + "/gone.png", wxSize()},
      {"no logo", false, true, "", wxSize(150, 85)},
  };
  // One editor serves every case; the preferences are set on the singleton before each sheet
  // opens, because the page reads them when it shows.
  WithEditor([&](wxWindow* pEditor) {
    for (const Case& c : cases) {
      CQLTPreferences& prefs = CQLTPreferences::Instance();
      prefs.m_bLogo = c.bLogo;
      prefs.m_bInternalLogo = c.bInternal;
      prefs.m_strLogoFile = c.file;
      WithPreferences(pEditor, [&](wxWindow*, wxBookCtrlBase* pBook) {
        ClickTab(pBook, kGeneral);
        wxWindow* pPage = pBook->GetPage(kGeneral);
        auto* pLogo = Control<wxStaticBitmap>(pPage, 1137);
        ASSERT_NE(pLogo, nullptr);
        wxWindow* pUnavailable = pPage->FindWindowByLabel("Picture Preview Unavailable");
        ASSERT_NE(pUnavailable, nullptr);
        // Exactly one of the picture and the "Unavailable" label is shown.
        EXPECT_EQ(pLogo->IsShown(), c.preview != wxSize()) << c.name;
        EXPECT_EQ(pUnavailable->IsShown(), c.preview == wxSize()) << c.name;
        if (c.preview != wxSize()) {
          EXPECT_EQ(pLogo->GetBitmap().GetSize(), c.preview) << c.name;
        }
        EXPECT_EQ(pPage->FindWindow(1138)->IsEnabled(), c.bLogo) << c.name << ": Change Logo";
        EXPECT_EQ(Control<wxTextCtrl>(pPage, 1139)->GetValue(), c.bInternal ? "Internal" : wxString(c.file))
            << c.name;
        if (c.file == picture) {
          Screenshot("preferences-logo");
          // "Use Internal" shows the built-in logo at once.
          Click(pPage->FindWindow(1141));
          EXPECT_TRUE(WaitUntil([&] { return pLogo->GetBitmap().GetSize() == wxSize(150, 85); }, 2s));
          EXPECT_EQ(Control<wxTextCtrl>(pPage, 1139)->GetValue(), "Internal");
        }
      });
    }
  });
}

// "No Logo" is stored when ticked, greys out the logo's settings, and OK writes it into the file;
// unticking it in the next session gives the logo back.
TEST_F(PreferencesSheet, NoLogoIsKeptAndSavedWithOk) {
  UseExample("sql-tables");
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  // The logo starts on, so that the first pass ticks "No Logo" and the second unticks it.
  prefs.m_bLogo = 1;
  WithEditor([&](wxWindow* pEditor) {
    // Each pass is a sheet session of its own, and the box must open showing what the previous
    // pass stored.
    for (const bool bTick : {true, false}) {
      WithPreferences(pEditor, [&](wxWindow* pSheet, wxBookCtrlBase* pBook) {
        ClickTab(pBook, kGeneral);
        wxWindow* pPage = pBook->GetPage(kGeneral);
        auto* pNoLogo = Control<wxCheckBox>(pPage, 1140);
        ASSERT_NE(pNoLogo, nullptr);
        EXPECT_EQ(pNoLogo->GetValue(), !bTick);
        Click(pNoLogo);
        EXPECT_TRUE(WaitUntil([&] { return pNoLogo->GetValue() == bTick; }, 2s)) << bTick;
        EXPECT_EQ(pPage->FindWindow(1138)->IsEnabled(), !bTick) << "Change Logo";
        if (bTick) Screenshot("preferences-no-logo");
        Click(pSheet->FindWindow(wxID_OK));
        EXPECT_TRUE(WaitUntil([] { return FindShownWindow("Quillet Preferences") == nullptr; }, 3s));
      });
      // The stored flag is the reverse of the tick: 0 after ticking, 1 after unticking.
      EXPECT_EQ(prefs.m_bLogo, bTick ? 0 : 1);
      CQLTPreferences reread;
      ASSERT_TRUE(reread.Load(PreferencesFile()));
      EXPECT_EQ(reread.m_bLogo, bTick ? 0 : 1);
    }
  });
}

// "Change Logo" asks the platform's chooser for a picture: Cancel changes nothing, a file that is
// no picture is refused with the program's message, a picture becomes the logo and is previewed.
TEST_F(PreferencesSheet, ChangeLogoTakesAPictureAndRefusesAnythingElse) {
  const std::string picture = reports + "/logo.png";
  ASSERT_TRUE(wxImage(300, 100).SaveFile(picture, wxBITMAP_TYPE_PNG));
  const std::string text = reports + "/logo.txt";
  std::ofstream(text) << "not a picture";
  CQLTPreferences& prefs = CQLTPreferences::Instance();
  prefs.m_bLogo = true;
  prefs.m_bInternalLogo = true;
  prefs.m_strLogoFile = "";
  WithEditor([&](wxWindow* pEditor) {
    WithPreferences(pEditor, [&](wxWindow* pSheet, wxBookCtrlBase* pBook) {
      ClickTab(pBook, kGeneral);
      wxWindow* pPage = pBook->GetPage(kGeneral);
      auto* pLogo = Control<wxStaticBitmap>(pPage, 1137);
      auto* pFile = Control<wxTextCtrl>(pPage, 1139);
      ASSERT_TRUE(pLogo && pFile);
      {
        // An empty path makes the chooser answer Cancel; Asked counts the choosers answered.
        CFileChooserAnswer cancel("");
        Click(pPage->FindWindow(1138));
        ASSERT_TRUE(WaitUntil([&] { return cancel.Asked() == 1; }, 3s));
        EXPECT_EQ(cancel.Title(), "Change Logo");
        EXPECT_FALSE(cancel.Saves());
      }
      EXPECT_EQ(pFile->GetValue(), "Internal");
      {
        CFileChooserAnswer notAPicture(text);
        // A chooser answered with a text file is followed by the program's refusal, which the
        // second answerer closes with OK.
        CDialogAnswerer refused("Quillet", wxID_OK);
        Click(pPage->FindWindow(1138));
        ASSERT_TRUE(WaitUntil([&] { return refused.Answered(); }, 5s));
        EXPECT_EQ(refused.Message(), "Not a vaild image format!");
      }
      // After the refusal the logo is still the internal one.
      EXPECT_EQ(pFile->GetValue(), "Internal");
      {
        CFileChooserAnswer answer(picture);
        Click(pPage->FindWindow(1138));
        ASSERT_TRUE(WaitUntil([&] { return pFile->GetValue() == wxString(picture); }, 3s));
      }
      // The chosen picture of 300 by 100 is previewed at 150 by 50.
      EXPECT_EQ(pLogo->GetBitmap().GetSize(), wxSize(150, 50));
      Click(pSheet->FindWindow(wxID_OK));
      EXPECT_TRUE(WaitUntil([] { return FindShownWindow("Quillet Preferences") == nullptr; }, 3s));
    });
  });
  // OK stored the chosen picture in place of the internal logo.
  EXPECT_FALSE(prefs.m_bInternalLogo);
  EXPECT_EQ(prefs.m_strLogoFile, picture);
}

}  // namespace
