/*
 * Locates the conversion library by passing FindLoadable an address in this module, the library's
 * file name and the installation library folder.
 */
#include "modelhost/host/foreign_reports.h"

#include "quillet/platform/loadable_path.h"

#ifndef QUILLET_INSTALL_LIBDIR
// Builds that set no library folder pass an empty one.
#define QUILLET_INSTALL_LIBDIR ""
#endif

namespace modelhost {

std::string KvxConversionLibrary() {
  return FindLoadable(reinterpret_cast<const void*>(&KvxConversionLibrary), kKvxLibraryName,
                      QUILLET_INSTALL_LIBDIR);
}

}  // namespace modelhost
