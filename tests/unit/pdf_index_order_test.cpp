// The order of the PDF index: collation of the environment's locale (root when none), case
// significant, and letter headings that follow the locale's alphabet.
#include "quillet/pdfgen/pdf_index_order.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(PdfIndexOrder, TermsFollowTheLocalesCollation) {
  const std::vector<CString> terms = {"zebra", "Äpfel", "Apple", "apple", "Zulu",
                                      "Ωmega", "ёлка",  "Ähre",  "10"};
  struct Case {
    const char* locale;
    std::vector<CString> expected;
  } cases[] = {
      // Root: Ä is an A with an accent; lower case before upper case; Latin, Greek, Cyrillic.
      {"", {"10", "Ähre", "Äpfel", "apple", "Apple", "zebra", "Zulu", "Ωmega", "ёлка"}},
      {"de_DE", {"10", "Ähre", "Äpfel", "apple", "Apple", "zebra", "Zulu", "Ωmega", "ёлка"}},
      // Swedish: Ä is a letter of its own, after Z.
      {"sv_SE", {"10", "apple", "Apple", "zebra", "Zulu", "Ähre", "Äpfel", "Ωmega", "ёлка"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    std::vector<CString> sorted = terms;
    CIndexCollator(c.locale).Sort(sorted);
    EXPECT_EQ(sorted, c.expected);
  }
}

TEST(PdfIndexOrder, LetterHeadingsFollowTheAlphabet) {
  const CIndexCollator root(""), swedish("sv_SE");
  EXPECT_TRUE(root.SameFirstLetter("apple", "Ähre"));
  EXPECT_FALSE(swedish.SameFirstLetter("apple", "Ähre"));
  EXPECT_TRUE(swedish.SameFirstLetter("ärta", "Ähre"));
  EXPECT_FALSE(root.SameFirstLetter("apple", "zebra"));
  EXPECT_FALSE(root.SameFirstLetter("apple", ""));  // the first term has no term before it
  EXPECT_EQ(root.Heading("ähre"), "A");
  EXPECT_EQ(swedish.Heading("ähre"), "Ä");
  EXPECT_EQ(root.Heading("ωmega"), "Ω");
  EXPECT_EQ(root.Heading("apple"), "A");
  EXPECT_EQ(root.Heading("élan"), "E");
  EXPECT_EQ(root.Heading(""), "");
}

// Sets (or unsets) environment variables for a test and puts them back.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    const char* old = ::getenv(name);
    m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Environment() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second)
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(PdfIndexOrder, TheLocaleComesFromTheEnvironment) {
  struct Case {
    const char *all, *collate, *lang, *expected;
  } cases[] = {
      {nullptr, nullptr, nullptr, ""},
      {"C", "de_DE.UTF-8", "sv_SE.UTF-8", ""},
      {"POSIX", nullptr, nullptr, ""},
      {nullptr, "de_DE.UTF-8", "sv_SE.UTF-8", "de_DE"},
      {nullptr, nullptr, "sv_SE.UTF-8@euro", "sv_SE"},
      {"", "", "fr_FR", "fr_FR"},
      {"el_GR.UTF-8", nullptr, nullptr, "el_GR"},
  };
  for (const Case& c : cases) {
    Environment env;
    env.Set("LC_ALL", c.all);
    env.Set("LC_COLLATE", c.collate);
    env.Set("LANG", c.lang);
    EXPECT_EQ(CIndexCollator::EnvironmentLocale(), c.expected)
        << (c.all ? c.all : "-") << " " << (c.collate ? c.collate : "-") << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
