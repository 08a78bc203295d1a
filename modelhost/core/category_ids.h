// The category ids of a server's schemas (databases), the same for the same name in every database
// and every run: a template written against one schema names the same kinds of objects in another.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace modelhost {

// A schema's category id is kFirstSchemaCategory + 100 * slot; its object types are the category
// id plus a kind below 100.
constexpr std::int32_t kFirstSchemaCategory = 10000;
constexpr std::int32_t kSchemaSlots = 20000000;

// The category ids of schemas, in the order given: the slot is the 32-bit FNV-1a hash of the name
// modulo kSchemaSlots and, when two names meet, the next free one in the order of the names (byte
// order). The same set of schema names always gets the same ids.
std::vector<std::int32_t> SchemaCategoryIds(const std::vector<std::string>& names);

}  // namespace modelhost
