// The desktop object's start-up and what its windows share: the library they serve and the
// export marker of the C entry points the library looks up.
#pragma once

#include <wx/string.h>

#include "quillet/ui/desktop.h"

class wxFileDialog;

// An entry point of the desktop object, found by the library with dlsym.
#define QLT_DESKTOP_EXPORT extern "C" __attribute__((visibility("default")))

// The library that started the desktop (set by QuilletDesktopStart).
CDesktopLibrary& DesktopLibrary();

// Text between the library (UTF-8 std::string) and the toolkit.
inline wxString ToWx(const CString& text) { return wxString::FromUTF8(text.data(), text.size()); }
inline CString FromWx(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return CString(utf8.data(), utf8.length());
}

// A string-table text as the toolkit's string.
inline wxString LoadWxString(unsigned nId) { return ToWx(DesktopLibrary().LoadString(nId)); }

// The file a file dialog ended with OK on. A dialog that was answered without being shown (the
// toolkit's modal hook, as the window tests answer the platform's chooser) has no selection of its
// own to report: its file is then the folder and name it was given.
wxString ChosenPath(const wxFileDialog& dialog);
