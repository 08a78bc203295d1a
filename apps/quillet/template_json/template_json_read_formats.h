// Reading the format records of the JSON form: the document's, a section's, and the table and
// column formats of query tree nodes. Fields the form leaves out keep the values the record was
// made with (the preferences').
#pragma once

#include <initializer_list>
#include <memory>

#include "apps/quillet/template_json/template_json_read_values.h"
#include "quillet/template/format.h"

namespace template_json {

// The keys of the document object.
extern const std::initializer_list<const char*> kDocumentKeys;
// The keys of a table format and of a column format, without "type".
extern const std::initializer_list<const char*> kTableKeys;
extern const std::initializer_list<const char*> kColumnKeys;

// Everything but the title and the output choices, which the caller reads.
void ReadDocumentFields(const CObject& o, CQLTDocFormat& f);
void ReadSectionFields(const CObject& o, CQLTRepFormat& f);
void ReadTableFields(const CObject& o, CQLTTabFormat& f);
void ReadColumnFields(const CObject& o, CQLTColFormat& f);

// A node's format: a table or column record named strName from the preferences, with the fields
// the object gives. bTable is the kind the node's position calls for; "type" overrides it.
std::unique_ptr<CQLTFormat> ReadNodeFormat(const Json& j, const CPlace& place, const CString& strName,
                                           bool bTable);

}  // namespace template_json
