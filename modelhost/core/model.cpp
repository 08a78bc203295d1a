#include "modelhost/core/model.h"

#include <stdexcept>
#include <utility>

namespace modelhost {

Model::Model() : m_texts(std::make_unique<TextArena>()) {}
Model::Model(Model&&) noexcept = default;
Model& Model::operator=(Model&&) noexcept = default;
Model::~Model() = default;

void Model::Finish() {
  const std::size_t finished = m_stores.size();
  if (finished == types.size()) return;
  // The stores point into the trees of the finished types.
  if (finished > 0 && types.data() != m_finishedTypes)
    throw std::logic_error("the object types of a model moved after they were finished");
  m_finishedTypes = types.data();
  m_stores.resize(types.size());
  // The first of equal ids wins, as it does in the lists.
  for (std::size_t i = finished; i < types.size(); ++i) m_typeIndex.emplace(types[i].id, i);
  for (std::size_t i = finished; i < types.size(); ++i) {
    TypeStores& stores = m_stores[i];
    stores.objects = std::make_unique<ObjectStore>(types[i].root, *m_texts);
    // Every nested property below the root, found without recursion, each with the store of the
    // level it is on (a group's properties are on its parent's level).
    std::vector<std::pair<const Property*, ObjectStore*>> pending{{&types[i].root, stores.objects.get()}};
    while (!pending.empty()) {
      const auto [node, store] = pending.back();
      pending.pop_back();
      for (const Property& child : node->children) {
        if (child.kind == Property::Group) {
          pending.emplace_back(&child, store);
        } else if (child.kind == Property::Nested) {
          auto& nested = stores.nested.emplace_back(child.id, std::make_unique<ObjectStore>(child, *m_texts));
          store->SetNestedStore(store->SlotOf(child.id), nested.second.get());
          pending.emplace_back(&child, nested.second.get());
        }
      }
    }
  }
}

const ObjectType* Model::FindType(std::int32_t id) const {
  auto it = m_typeIndex.find(id);
  return it == m_typeIndex.end() ? nullptr : &types[it->second];
}

ObjectStore& Model::Objects(const ObjectType& type) const {
  return *m_stores[static_cast<std::size_t>(&type - types.data())].objects;
}

ObjectStore* Model::NestedStore(const ObjectType& type, std::int32_t propertyId) const {
  for (const auto& [id, store] : m_stores[static_cast<std::size_t>(&type - types.data())].nested)
    if (id == propertyId) return store.get();
  return nullptr;
}

void Model::SetSource(std::unique_ptr<LazySource> source) { m_source = std::move(source); }

}  // namespace modelhost
