/*
 * Tests macro expansion. ExpandMacros replaces a '%' followed by a known keyword with a value
 * taken from an SRunContext: its preferences, its host and its fixed moment. Anything else is left
 * as written. LookupMacro resolves a single keyword, and the macro table maps indexes to codes,
 * keywords and descriptions. QLTNow picks the moment and honours SOURCE_DATE_EPOCH. The fixture
 * pins TZ to UTC so that date fields are predictable, and disconnects the process's host before
 * and after each test.
 */
#include "quillet/generate/macros.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iterator>
#include <optional>
#include <string>

#include "quillet/generate/gen_target.h"
#include "quillet/host/model_host.h"
#include "quillet/template/preferences.h"
#include "tests/fake_host/fake_host.h"

namespace {

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  // An unset variable leaves m_saved empty, so the destructor unsets it again rather than leaving
  // an empty value behind. Copying is deleted so the restore runs only once.
  ScopedEnv(const char* name, const char* value) : m_name(name) {
    if (const char* p = std::getenv(name)) m_saved = p;
    Set(value);
  }
  ~ScopedEnv() { Set(m_saved ? m_saved->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // A null value unsets the variable, both at construction and in later calls. Overwrite flag 1
  // replaces an existing value.
  void Set(const char* value) {
    if (value)
      ::setenv(m_name.c_str(), value, 1);
    else
      ::unsetenv(m_name.c_str());
  }

 private:
  std::string m_name;
  std::optional<std::string> m_saved;
};

// Local time is UTC; the run's context has a fixed moment, its own preferences with a known author
// and organization, and no host unless a test gives it one. The process's preferences and host are
// not the run's.
class Macros : public ::testing::Test {
 protected:
  static constexpr std::time_t kNow = 1772888709;  // Saturday 2026-03-07 13:05:09 UTC

  // tzset must follow every change of TZ for local time to see it. TearDown therefore restores TZ
  // first and calls tzset afterwards.
  void SetUp() override {
    m_tz.emplace("TZ", "UTC");
    ::tzset();
    m_prefs.m_strAuthor = "Jane Roe";
    m_prefs.m_strOrganization = "Acme Works";
    m_context.pPreferences = &m_prefs;
    m_context.tNow = kNow;
    Disconnect();
  }
  void TearDown() override {
    Disconnect();
    m_tz.reset();
    ::tzset();
  }
  // With the current interface cleared and the host connected to NullFactory, any path that
  // reaches the process's host finds no model.
  static void Disconnect() {
    fake::CurrentInterface() = nullptr;
    CQLTModelHost::Instance().Connect(&fake::NullFactory);
  }
  // ExpandMacros rewrites its argument in place, so Expand works on a copy.
  CString Expand(CString text) const {
    ExpandMacros(text, m_context);
    return text;
  }

  CQLTPreferences m_prefs;
  SRunContext m_context;

 private:
  std::optional<ScopedEnv> m_tz;
};

TEST_F(Macros, ExpandReplacesKeywordsAndLeavesEverythingElse) {
  const std::string kLongName(200, 'a');
  struct Case {
    const char* name;
    std::string text;
    std::string author;
    std::string expected;
  };
  // Names run over letters, digits and underscore, so "%Year2026" names no keyword and stays as
  // written. In "%%Year" the first '%' is kept and the second starts the macro. Inserted values
  // are not scanned again. At 13:05, Hour12 gives "01".
  const Case cases[] = {
      {"lone keyword", "%Year", "Jane Roe", "2026"},
      {"inside text", "Report %Year.", "Jane Roe", "Report 2026."},
      {"digits belong to the name", "%Year2026", "Jane Roe", "%Year2026"},
      {"underscore belongs to the name", "%Year_", "Jane Roe", "%Year_"},
      {"keywords are case-sensitive", "%year", "Jane Roe", "%year"},
      {"percent at the end", "abc%", "Jane Roe", "abc%"},
      {"lone percent", "%", "Jane Roe", "%"},
      {"percent before a blank", "100% sure", "Jane Roe", "100% sure"},
      {"empty text", "", "Jane Roe", ""},
      {"12-hour clock", "%Hour12", "Jane Roe", "01"},
      {"24-hour clock", "%Hour24", "Jane Roe", "13"},
      {"adjacent macros", "%DayD%MonthD", "Jane Roe", "0703"},
      {"separated macros", "%Year-%MonthD-%DayD", "Jane Roe", "2026-03-07"},
      {"every date and time macro",
       "%DayA %DayF %DayD %MonthA %MonthF %MonthD %Year %Second %Minute %Hour24 %Hour12 %Locale", "Jane Roe",
       "Sat Saturday 07 Mar March 03 2026 09 05 13 01 PM"},
      {"double percent keeps the first", "%%Year", "Jane Roe", "%2026"},
      {"trailing percent after a macro", "%Year%", "Jane Roe", "2026%"},
      {"a byte above 127 ends the name", "%Year\xC3\xA9", "Jane Roe", "2026\xC3\xA9"},
      {"author", "By %Author.", "Jane Roe", "By Jane Roe."},
      {"empty author expands to nothing", "[%Author]", "", "[]"},
      {"a value is not expanded again", "%Author", "%Year", "%Year"},
      {"organization", "%Organization", "Jane Roe", "Acme Works"},
      {"model without a host", "[%Model]", "Jane Roe", "[]"},
      {"overlong name left alone, scan goes on", "%" + kLongName + "%Year", "Jane Roe",
       "%" + kLongName + "2026"},
      {"overlong name at the end", "x%" + kLongName, "Jane Roe", "x%" + kLongName},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_prefs.m_strAuthor = c.author;
    EXPECT_EQ(Expand(c.text), c.expected);
  }
}

// The host is asked on every expansion, so renaming the model between two calls changes the
// output.
TEST_F(Macros, ModelAsksTheRunsHostEveryTime) {
  fake::FakeInterface host(fake::SampleModel());
  host.model.name = "Orders";
  m_context.pHost = &host;

  EXPECT_EQ(Expand("%Model"), "Orders");
  host.model.name = "Billing";
  EXPECT_EQ(Expand("%Model %Year"), "Billing 2026");
}

// The values come from the run's context alone; the context of a run of the current template
// takes the process's preferences and host when the run starts.
TEST_F(Macros, TheRunsContextDecidesAndCurrentTakesTheProcessState) {
  fake::FakeInterface host(fake::SampleModel());
  host.model.name = "Orders";
  fake::CurrentInterface() = &host;
  // This makes the fake the process's host. m_context has no host, so its expansion still yields
  // an empty model, while Current copies the process's preferences and host.
  ASSERT_TRUE(CQLTModelHost::Instance().Connect(&fake::Factory));
  auto& prefs = CQLTPreferences::Instance();
  const CString savedAuthor = prefs.m_strAuthor, savedOrganization = prefs.m_strOrganization;
  prefs.m_strAuthor = "Process Author";
  prefs.m_strOrganization = "Process Works";

  EXPECT_EQ(Expand("%Author, %Organization, [%Model]"), "Jane Roe, Acme Works, []");
  CString text = "%Author, %Organization, %Model";
  ExpandMacros(text, SRunContext::Current(nullptr));
  EXPECT_EQ(text, "Process Author, Process Works, Orders");

  prefs.m_strAuthor = savedAuthor;
  prefs.m_strOrganization = savedOrganization;
}

// An unknown or empty keyword empties the value, so stale text never leaks through. "Years" fails
// because matching is exact, not by prefix.
TEST_F(Macros, LookupClearsTheValueOfAnUnknownKeyword) {
  CString value = "stale";
  EXPECT_FALSE(LookupMacro("Years", value, m_context));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(LookupMacro("", value, m_context));
  EXPECT_TRUE(LookupMacro("MonthF", value, m_context));
  EXPECT_EQ(value, "March");
}

TEST_F(Macros, FormatNowHoldsAtMost127Characters) {
  EXPECT_EQ(FormatNow("%Y-%m-%d %H:%M:%S", kNow), "2026-03-07 13:05:09");
  EXPECT_EQ(FormatNow(std::string(127, 'x').c_str(), kNow), std::string(127, 'x'));
  // Output one character past the limit yields an empty string, not a truncated one.
  EXPECT_EQ(FormatNow(std::string(128, 'x').c_str(), kNow), "");
}

// Codes are what the title, header and footer pages store, so each must keep its keyword.
TEST(MacroTable, RowsInOrderWithTheirCodesAndDescriptions) {
  struct Row {
    int code;
    const char* keyword;
    const char* description;
  };
  // Table order differs from code order: Model, Organization and Author come first, and Hour24
  // comes before Hour12. An index and a code are therefore different things.
  const Row rows[] = {
      {0, "Model", "Model name"},
      {13, "Organization", "Organization name"},
      {14, "Author", "Author"},
      {1, "DayA", "Abbreviated weekday name"},
      {2, "DayF", "Full weekday name"},
      {3, "DayD", "Day of month as decimal number (01 - 31)"},
      {4, "MonthA", "Abbreviated month name"},
      {5, "MonthF", "Full month name"},
      {6, "MonthD", "Month as decimal number"},
      {7, "Year", "Year as decimal number"},
      {8, "Second", "Second as decimal number(00 - 59)"},
      {9, "Minute", "Minute as decimal number(00 - 59)"},
      {11, "Hour24", "Hour in 24-hour format(00 - 23)"},
      {10, "Hour12", "Hour in 12-hour format(01 - 12)"},
      {12, "Locale", "Current locale\xE2\x80\x99s A.M./P.M."},
  };
  ASSERT_EQ(GetMacroCount(), static_cast<int>(std::size(rows)));
  for (int i = 0; i < GetMacroCount(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.keyword);
    CString description;
    int code = -2;
    GetMacroInfo(i, description, code);
    EXPECT_EQ(description, row.description);
    EXPECT_EQ(code, row.code);
    EXPECT_EQ(GetKeywordByCode(row.code), row.keyword);
    // A context without preferences or host still knows every keyword.
    CString value;
    // A context with neither preferences nor host still makes every lookup succeed.
    EXPECT_TRUE(LookupMacro(row.keyword, value, SRunContext{}));
  }
}

// Indexes outside the table clear the description and set the code to -1. Unknown codes give an
// empty keyword.
TEST(MacroTable, OutsideTheTable) {
  for (int index : {-1, 15, 1000}) {
    SCOPED_TRACE(index);
    CString description = "stale";
    int code = 7;
    GetMacroInfo(index, description, code);
    EXPECT_EQ(description, "");
    EXPECT_EQ(code, -1);
  }
  EXPECT_EQ(GetKeywordByCode(-1), "");
  EXPECT_EQ(GetKeywordByCode(15), "");
}

// "0" is accepted and yields the epoch itself, not the clock.
TEST(MacroClock, SourceDateEpochFixesTheMoment) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", "1772888709");
  EXPECT_EQ(QLTNow(), 1772888709);
  epoch.Set("0");
  EXPECT_EQ(QLTNow(), 0);
}

// Rejected values include empty text, letters, trailing junk, a sign, a leading blank, a fraction
// and a number too large to hold. Each falls back to the clock, which is checked by bracketing
// QLTNow between two std::time calls.
TEST(MacroClock, AnUnusableSourceDateEpochFallsBackToTheClock) {
  ScopedEnv epoch("SOURCE_DATE_EPOCH", nullptr);
  for (const char* value :
       {static_cast<const char*>(nullptr), "", "abc", "12x", "-5", " 5", "1.5", "99999999999999999999999"}) {
    SCOPED_TRACE(value ? value : "(unset)");
    epoch.Set(value);
    const std::time_t before = std::time(nullptr);
    const std::time_t now = QLTNow();
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
  }
}

}  // namespace
