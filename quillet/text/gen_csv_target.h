// The TEXT generator: one delimited file per run, with a header line and the flattened records
// of every data section. The comma kind writes a ".csv" file whose lines end in CR LF; every
// other kind writes a ".txt" file in text mode.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "quillet/generate/gen_target.h"
#include "quillet/template/text_export.h"

// A block of finished lines: the lines of one record set, nested sets flattened into them.
struct CSVRows {
  // Each line ends with the delimiter.
  std::vector<CString> m_arrRows;
  // The cells one line of the block spans; -1 until a record has been seen.
  std::int32_t m_nColumns = -1;
};

class CGenCSVTarget : public CGenTarget {
 public:
  // Adopts pData (as the base does) and copies the document item's export settings.
  CGenCSVTarget(CGenData* pData, const SRunContext& context);
  ~CGenCSVTarget() override;

  // Writes the file; it replaces an earlier report only once it is complete.
  BOOL Generate() override;
  BOOL Open() override;
  CString ReportPath() const override { return GetFileName(); }

  // The file Generate writes: output folder, template title and ".csv" (comma kind) or ".txt".
  CString GetFileName() const;
  // The file's name in the output folder.
  CString GetBaseName() const;

  // Appends the header cell of every selected column under pNode, nested tables included (their
  // cells are prefixed with the table title), each followed by the delimiter.
  // Nesting deeper than kMaxNestingDepth fails the report (TooDeep), here and below.
  void BuildHeaderLine(CQLTRecordSet* pRecordSet, const CQueryNode* pNode, CString& line,
                       const QLTTextExport& settings);
  // The header cells of a nested table from the template alone, for a table with no records.
  void BuildTemplateHeader(const CQueryNode* pNode, CString& line, const QLTTextExport& settings);
  // One line per record, or per line of the record's tallest nested block; a nested block with
  // no lines leaves empty cells as wide as the block (or as its template when no record showed
  // its width), so every line spans the header.
  CSVRows BuildRows(CQLTRecordSet* pRecordSet, const CQueryNode* pNode, const QLTTextExport& settings);
  // The value as one cell: qualifiers inside doubled, and enclosed in qualifiers when it had one
  // or holds the delimiter, a line feed, a carriage return, a tab or a blank.
  static CString QuoteField(const CString& value, const QLTTextExport& settings);
  // Turns the trailing delimiter into the line end. The comma kind's lines also lose every
  // carriage return and end in CR LF; line feeds inside values stay bare.
  static CString FinishLine(const CString& line, const QLTTextExport& settings);

 private:
  // Creates the output file, asking Retry/Cancel while it cannot. False on Cancel.
  bool CreateFile();
  void Write(std::string_view text);
  // Writes section i: header, rows and the separator.
  void WriteSection(int i);

  std::unique_ptr<COutputFile> m_pFile;
  QLTTextExport m_TextExport;
};
