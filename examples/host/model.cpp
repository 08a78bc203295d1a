/*
 * Builds the in-memory lending-library model that the example host serves. It has two categories
 * and three object types, each with property definitions and items. The ids in the enum tie each
 * property definition to the values and nested collections that items store under the same id.
 * Nested properties (Books, Loans) have child definitions, and their items are kept in
 * Item::nested.
 */
#include "model.h"

#include <quillet/host_interface.h>

namespace example {

namespace {

// Ids are the host's own: they identify object types and properties in template files.
enum : std::int32_t {
  // Categories are 10 and 20 and types are 100, 200 and 300; properties take ids right after their
  // type's, and nested sub-properties follow their collection's id. None is 0 or -1, the ids
  // host.h keeps for the root and the prototype.
  kCatalogue = 10,
  kReaders = 20,
  kAuthor = 100,
  kAuthorName = 101,
  kAuthorBorn = 102,
  kBooks = 110,
  kBookTitle = 111,
  kBookYear = 112,
  kShelf = 200,
  kShelfCode = 201,
  kShelfRoom = 202,
  kMember = 300,
  kMemberName = 301,
  kLoans = 310,
  kLoanTitle = 311,
  kLoanDue = 312,
};

// Makes one Books entry, with values under the nested property ids and no collections of its own.
Item Book(const char* title, const char* year) { return Item{{{kBookTitle, title}, {kBookYear, year}}, {}}; }

}  // namespace

Model LibraryModel() {
  Model m;
  m.name = "Harbour Street Library";
  // Each type id listed here must match an ObjectType in m.types, or GetModelObjects drops it.
  m.categories = {{"Catalogue", kCatalogue, {kAuthor, kShelf}}, {"Readers", kReaders, {kMember}}};

  // Born and Year use QLT_VALUE_PLAIN_0 rather than text. Books is QLT_VALUE_NESTED, so its items
  // come from Item::nested[kBooks].
  ObjectType author{
      "Author",
      kAuthor,
      {{"Name", kAuthorName, QLT_VALUE_TEXT, {}},
       {"Born", kAuthorBorn, QLT_VALUE_PLAIN_0, {}},
       {"Books",
        kBooks,
        QLT_VALUE_NESTED,
        {{"Title", kBookTitle, QLT_VALUE_TEXT, {}}, {"Year", kBookYear, QLT_VALUE_PLAIN_0, {}}}}},
      {}};
  Item marrow{{{kAuthorName, "Ines Marrow"}, {kAuthorBorn, "1961"}}, {}};
  marrow.nested[kBooks] = {Book("Salt Roads", "1994"), Book("The Tide Clock", "2003")};
  Item quay{{{kAuthorName, "Tomas \"Tom\" Quay"}}, {}};  // year of birth unknown: a null value
  quay.nested[kBooks] = {Book("Lanterns, Ropes & Knots", "2011")};
  author.items = {marrow, quay};

  ObjectType shelf{"Shelf",
                   kShelf,
                   {{"Code", kShelfCode, QLT_VALUE_TEXT, {}}, {"Room", kShelfRoom, QLT_VALUE_TEXT, {}}},
                   {Item{{{kShelfCode, "A-1"}, {kShelfRoom, "Reading room"}}, {}},
                    Item{{{kShelfCode, "B-4"}, {kShelfRoom, "Stacks"}}, {}}}};

  ObjectType member{"Member",
                    kMember,
                    {{"Name", kMemberName, QLT_VALUE_TEXT, {}},
                     {"Loans",
                      kLoans,
                      QLT_VALUE_NESTED,
                      {{"Title", kLoanTitle, QLT_VALUE_TEXT, {}}, {"Due", kLoanDue, QLT_VALUE_PLAIN_0, {}}}}},
                    {}};
  Item reader{{{kMemberName, "Ada Ferreira"}}, {}};
  // Loans entries are stored under kLoans, the id of Member's nested property.
  reader.nested[kLoans] = {Item{{{kLoanTitle, "Salt Roads"}, {kLoanDue, "2026-12-20"}}, {}}};
  member.items = {reader};

  m.types = {author, shelf, member};
  return m;
}

}  // namespace example
