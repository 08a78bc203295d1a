// Finds the names of a ".kvx" report in a host's model through the host interface: the object
// type among the host's categories, each property path in the type's property tree.
#pragma once

#include <string>
#include <vector>

#include "kvx_reader.h"
#include "quillet/host_interface.h"

namespace kvx {

// A report found in the model. pType and pMop are caller-owned: each goes back through its own
// Release once (pMop is the root of a fresh tree with the report's properties selected).
struct Resolved {
  std::string name;
  ID_OBJECT* pType = nullptr;
  CQLTModelObjectProperty* pMop = nullptr;
};

// Gives back what every entry holds and empties the list.
void ReleaseAll(std::vector<Resolved>& resolved);

// Resolves every report in order. On failure fills error (with the line of the name that was not
// found), gives back everything resolved so far and returns false.
bool Resolve(CQLTModelObjectInterface& host, const std::vector<Report>& reports,
             std::vector<Resolved>& resolved, Error& error);

}  // namespace kvx
