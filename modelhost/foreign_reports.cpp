#include "modelhost/foreign_reports.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace modelhost {

namespace {

namespace fs = std::filesystem;

// The folder of the file this code was loaded from. dladdr names a shared library by the path it
// was loaded with; for the program itself it gives only what the program was started as (which
// may be relative), so the program's folder comes from /proc/self/exe.
fs::path OwnFolder() {
  std::error_code ec;
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&KvxConversionLibrary), &info) && info.dli_fname &&
      info.dli_fname[0] == '/') {
    const fs::path self = fs::canonical(info.dli_fname, ec);
    if (!ec && self != fs::canonical("/proc/self/exe", ec)) return self.parent_path();
  }
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

}  // namespace

std::string KvxConversionLibrary() {
  const fs::path folder = OwnFolder();
  if (folder.empty() || !folder.is_absolute()) return std::string();
  std::vector<fs::path> places{folder / kKvxLibraryName};
#ifdef QUILLET_INSTALL_LIBDIR
  const fs::path libdir(QUILLET_INSTALL_LIBDIR);
  if (libdir.is_absolute())
    places.push_back(libdir / kKvxLibraryName);
  else
    places.push_back((folder.parent_path() / libdir / kKvxLibraryName).lexically_normal());
#endif
  std::error_code ec;
  for (const fs::path& place : places)
    if (fs::is_regular_file(place, ec)) return place.string();
  return places.front().string();
}

}  // namespace modelhost
