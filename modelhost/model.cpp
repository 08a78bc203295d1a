/*
 * Maps type ids to positions in `types` for hash lookups, and scans the types whenever that map is
 * stale.
 */
#include "modelhost/model.h"

namespace modelhost {

void Model::Index() {
  m_typeIndex.clear();
  m_typeIndex.reserve(types.size());
  for (std::size_t i = 0; i < types.size(); ++i) m_typeIndex.emplace(types[i].id, i);
}

const ObjectType* Model::FindType(std::int32_t id) const {
  // Only a size mismatch counts as stale: types added after Index, or Index never called, lead to
  // a scan that returns the first match.
  if (m_typeIndex.size() != types.size()) {
    for (const auto& t : types)
      if (t.id == id) return &t;
    return nullptr;
  }
  auto it = m_typeIndex.find(id);
  return it == m_typeIndex.end() ? nullptr : &types[it->second];
}

}  // namespace modelhost
