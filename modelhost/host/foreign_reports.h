// The reports the reference host keeps in its older form, ".kvx" files (docs/kvx-format.md), and
// the conversion library that turns them into templates.
#pragma once

#include <string>

namespace modelhost {

constexpr const char* kKvxExtension = "kvx";
constexpr const char* kKvxLibraryName = "libquillet-kvx.so";

// The absolute path of the conversion library: in the folder of the module this host is built
// into (the quillet program, or a library a host program loads), else in that folder's
// ../<library folder>/ of an installation. Only folders the module's own location gives are
// tried, never a search path or the current folder. When neither holds the file, the first
// place, so that a failed load names where it was looked for.
std::string KvxConversionLibrary();

}  // namespace modelhost
