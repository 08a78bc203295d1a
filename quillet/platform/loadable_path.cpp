#include "quillet/platform/loadable_path.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

std::string FolderOfCode(const void* code) {
  std::error_code ec;
  // dladdr names a shared library by the path it was loaded with; for the program itself it gives
  // only what the program was started as (which may be relative), so the program's folder comes
  // from /proc/self/exe.
  Dl_info info{};
  if (::dladdr(code, &info) && info.dli_fname && info.dli_fname[0] == '/') {
    const fs::path holder = fs::canonical(info.dli_fname, ec);
    if (!ec && holder != fs::canonical("/proc/self/exe", ec)) return holder.parent_path().string();
  }
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec || !exe.is_absolute() ? std::string() : exe.parent_path().string();
}

std::vector<std::string> LoadablePlaces(const void* code, const std::string& fileName,
                                        const std::string& libdir) {
  const fs::path folder = FolderOfCode(code);
  if (folder.empty()) return {};
  std::vector<std::string> places{(folder / fileName).string()};
  if (!libdir.empty()) {
    const fs::path installed = fs::path(libdir).is_absolute() ? fs::path(libdir) / fileName
                                                              : folder.parent_path() / libdir / fileName;
    const std::string place = installed.lexically_normal().string();
    if (place != places.front()) places.push_back(place);
  }
  return places;
}

std::string FindLoadable(const void* code, const std::string& fileName, const std::string& libdir) {
  const std::vector<std::string> places = LoadablePlaces(code, fileName, libdir);
  std::error_code ec;
  for (const std::string& place : places)
    if (fs::is_regular_file(place, ec)) return place;
  return places.empty() ? std::string() : places.front();
}
