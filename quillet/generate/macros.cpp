// The macro table and the expansion of macros in titles, headers and footers.
#include "quillet/generate/macros.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>

#include "quillet/generate/gen_target.h"
#include "quillet/resources/string_table.h"
#include "quillet/template/preferences.h"

namespace {

// Where a row's value comes from.
enum class MacroSource { Model, Organization, Author, Time };

struct SMacroRow {
  unsigned int nDescriptionId;
  std::string_view strKeyword;
  int nCode;
  MacroSource source;
  const char* pszTimeFormat;  // strftime format of the date and time rows, else null
};

// The order is the order of the pages' macro lists; codes are what the pages store. Hour24 and
// Hour12 carry codes 11 and 10, the reverse of their rows.
constexpr SMacroRow kMacros[] = {
    {32872, "Model", 0, MacroSource::Model, nullptr},
    {32873, "Organization", 13, MacroSource::Organization, nullptr},
    {32874, "Author", 14, MacroSource::Author, nullptr},
    {32875, "DayA", 1, MacroSource::Time, "%a"},
    {32876, "DayF", 2, MacroSource::Time, "%A"},
    {32877, "DayD", 3, MacroSource::Time, "%d"},
    {32878, "MonthA", 4, MacroSource::Time, "%b"},
    {32879, "MonthF", 5, MacroSource::Time, "%B"},
    {32880, "MonthD", 6, MacroSource::Time, "%m"},
    {32881, "Year", 7, MacroSource::Time, "%Y"},
    {32882, "Second", 8, MacroSource::Time, "%S"},
    {32883, "Minute", 9, MacroSource::Time, "%M"},
    {32884, "Hour24", 11, MacroSource::Time, "%H"},
    {32885, "Hour12", 10, MacroSource::Time, "%I"},
    {32886, "Locale", 12, MacroSource::Time, "%p"},
};
constexpr int kMacroCount = static_cast<int>(std::size(kMacros));

// The longest name read after a percent sign; longer runs are cut here (and are then no keyword).
constexpr std::size_t kMaxNameLength = 131;

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// SOURCE_DATE_EPOCH when it is a plain non-negative decimal number that fits a time_t.
bool ParseSourceDateEpoch(const char* psz, std::time_t& t) {
  if (!psz || !*psz) return false;
  for (const char* p = psz; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  errno = 0;
  char* pEnd = nullptr;
  const unsigned long long n = std::strtoull(psz, &pEnd, 10);
  if (errno == ERANGE || *pEnd != '\0') return false;
  if (n > static_cast<unsigned long long>(std::numeric_limits<std::time_t>::max())) return false;
  t = static_cast<std::time_t>(n);
  return true;
}

}  // namespace

std::time_t QLTNow() {
  std::time_t t = 0;
  if (ParseSourceDateEpoch(std::getenv("SOURCE_DATE_EPOCH"), t)) return t;
  return std::time(nullptr);
}

CString FormatNow(const char* format, std::time_t now) {
  std::tm local{};
  if (!format || !localtime_r(&now, &local)) return CString();
  char buffer[128];
  buffer[0] = '\0';
  // strftime returns 0 when the result does not fit; the buffer is then undefined.
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
  return CString(buffer, n);
}

BOOL LookupMacro(const CString& keyword, CString& value, const SRunContext& context) {
  for (const SMacroRow& row : kMacros) {
    if (row.strKeyword != keyword) continue;
    switch (row.source) {
      case MacroSource::Model:
        // Asked every time: the host may have switched models between two documents.
        value = context.pHost ? context.pHost->GetModelName() : CString();
        break;
      case MacroSource::Organization:
        value = context.pPreferences ? context.pPreferences->m_strOrganization : CString();
        break;
      case MacroSource::Author:
        value = context.pPreferences ? context.pPreferences->m_strAuthor : CString();
        break;
      case MacroSource::Time:
        value = FormatNow(row.pszTimeFormat, context.tNow);
        break;
    }
    return TRUE;
  }
  value.clear();
  return FALSE;
}

int GetMacroCount() { return kMacroCount; }

void GetMacroInfo(int index, CString& description, int& code) {
  if (index < 0 || index >= kMacroCount) {
    description.clear();
    code = -1;
    return;
  }
  const SMacroRow& row = kMacros[index];
  description = LoadString(row.nDescriptionId);
  code = row.nCode;
}

CString GetKeywordByCode(int code) {
  for (const SMacroRow& row : kMacros)
    if (row.nCode == code) return CString(row.strKeyword);
  return CString();
}

// Copies text into a new string, replacing each recognised macro as it goes: a replaced value is
// never scanned again, and an unrecognised percent sign is copied and the scan resumes just after
// it (so "%%Year" keeps the first percent sign and expands the second).
void ExpandMacros(CString& text, const SRunContext& context) {
  CString result;
  result.reserve(text.size());
  CString name, value;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t percent = text.find('%', pos);
    if (percent == CString::npos) break;
    result.append(text, pos, percent - pos);

    std::size_t end = percent + 1;
    while (end < text.size() && end - (percent + 1) < kMaxNameLength && IsNameChar(text[end])) ++end;
    name.assign(text, percent + 1, end - (percent + 1));

    if (!name.empty() && LookupMacro(name, value, context)) {
      result += value;
      pos = end;
    } else {
      result += '%';
      pos = percent + 1;
    }
  }
  result.append(text, pos, CString::npos);
  text.swap(result);
}
