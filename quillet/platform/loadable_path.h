// Where the library and the program look for the objects they load by path (the desktop's
// windows, the reference host's conversion library): only absolute places that the loading code's
// own file gives, never a search path or the current folder.
#pragma once

#include <string>
#include <vector>

// The folder of the file that holds `code` (a function of it): a shared library's own folder, or
// the program's when the code is linked into the program. Empty when it cannot be told.
std::string FolderOfCode(const void* code);

// The places `fileName` is looked for, in order: beside the file holding `code`; then, for an
// installation, `libdir` under the parent of that folder when `libdir` is relative (the program is
// in PREFIX/bin, the objects in PREFIX/<libdir>), or `libdir` itself when it is absolute. Empty
// when the folder of the code cannot be told.
std::vector<std::string> LoadablePlaces(const void* code, const std::string& fileName,
                                        const std::string& libdir);

// The first of LoadablePlaces that is a regular file, else the first place (so that a failed load
// names where it was looked for), else empty.
std::string FindLoadable(const void* code, const std::string& fileName, const std::string& libdir);
