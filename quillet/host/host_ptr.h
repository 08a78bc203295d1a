// Owning pointers for what the host hands over: identifiers and property trees go back through
// their own Release, picture lists through QLTDestroyPictureList; never through delete. Internal
// to the library: no public header includes this one.
#pragma once

#include <memory>

#include "quillet/host_interface.h"

struct SReleaseThroughHost {
  template <class T>
  void operator()(T* p) const {
    p->Release();
  }
};
template <class T>
using HostPtr = std::unique_ptr<T, SReleaseThroughHost>;

using IdPtr = HostPtr<ID_OBJECT>;
using MopPtr = HostPtr<CQLTModelObjectProperty>;

struct SDestroyPictureList {
  void operator()(QLTPictureList* p) const { QLTDestroyPictureList(p); }
};
using PicturesPtr = std::unique_ptr<QLTPictureList, SDestroyPictureList>;
