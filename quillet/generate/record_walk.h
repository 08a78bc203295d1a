// What every generator's table walk shares besides the table binding (table_binding.h): reading
// a cell's text by the shared rule and reaching a cell's nested record set. Each format keeps its
// own walk (anchors, captions, flattening, bands) on top.
#pragma once

#include <string_view>
#include <vector>

#include "quillet/generate/table_binding.h"
#include "quillet/host_interface.h"
#include "quillet/template/query_info.h"

// The nested record set of a value-type-5 cell (host-owned; null when there is none).
CQLTRecordSet* NestedRecordSet(CQLTRecord* pRecord, int nCol);
// The nested record set of a value-type-5 cell that has one; null for any other cell.
CQLTRecordSet* NestedRecordSetOf(CQLTRecord* pRecord, int nCol);
// The string of a value-type-2 cell (host-owned; null when there is none).
const char* TextData(CQLTRecord* pRecord, int nCol);

// The shared cell-text rule of the HTML, RTF and PDF reports, for a plain cell (value types 0 to
// 4): kEmpty for a null cell, and for a text (value type 2) also when it is blank; kUnknown for the
// text "<unknown>", with text "UNKNOWN", the word every report shows for it as it stands (never
// wrapped); else kValue with the value in text. Each format decides how an empty cell looks and
// escapes a value its own way.
enum class CellText { kEmpty, kUnknown, kValue };
CellText ReadCellText(CQLTRecord* pRecord, int nCol, CString& text);
// The same rule without copying the text: text shows the host's string of a text cell, or the
// value kept in storage, or the word "UNKNOWN"; it is valid until the host's record or storage
// changes.
CellText ReadCellView(CQLTRecord* pRecord, int nCol, std::string_view& text, CString& storage);

// Nested record sets are written by recursion, one level per nesting: a report refuses nesting
// deeper than this rather than run out of stack on a model that nests without end (see
// CGenTarget::CNestingLevel).
inline constexpr int kMaxNestingDepth = 200;

// The failure a report records when it meets nesting deeper than kMaxNestingDepth.
CString NestingTooDeepReason();

// A picture section: the child of the section's root that shows objects of type pType, and the
// record set the host gave with the picture for that type; null when there is none.
const CQueryNode* PictureTypeNode(const CQueryNode* pRoot, const ID_OBJECT* pType);
CQLTRecordSet* PictureRecordSetOf(const QLTPictureEntry& entry, const ID_OBJECT* pType);
// True when a picture section's tree shows an object type: a node under the root with properties
// of its own (a plain column of the picture, such as its name, is not one). Only such a section
// has object pages or tables; one type alone is enough.
bool ShowsAnObjectType(const CQueryNode* pRoot);
