/*
 * Gives each schema name a category id from its FNV-1a hash, probing linearly through kSchemaSlots
 * so no two names share an id. Names are placed in sorted order, so collisions come out the same
 * whatever order the names arrive in. A repeated name takes the next free slot.
 */
#include "modelhost/core/category_ids.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace modelhost {

namespace {

// FNV-1a: a hash that stays the same on every machine and in every version.
std::uint32_t NameHash(const std::string& name) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : name) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

}  // namespace

std::vector<std::int32_t> SchemaCategoryIds(const std::vector<std::string>& names) {
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  std::vector<std::int32_t> ids(names.size());
  std::unordered_set<std::int32_t> taken;
  for (std::size_t i : order) {
    std::int32_t slot = static_cast<std::int32_t>(NameHash(names[i]) % kSchemaSlots);
    while (!taken.insert(slot).second) slot = (slot + 1) % kSchemaSlots;
    // The largest slot, 19999999, gives 2000009900, which still fits in int32.
    ids[i] = kFirstSchemaCategory + 100 * slot;
  }
  return ids;
}

}  // namespace modelhost
