// Colours between the template's records (COLORREF, 0x00BBGGRR) and the toolkit.
#pragma once

#include <wx/colour.h>

#include "quillet/win_types.h"

inline wxColour ToColour(COLORREF cr) { return wxColour(cr & 0xFF, (cr >> 8) & 0xFF, (cr >> 16) & 0xFF); }
inline COLORREF ToColorref(const wxColour& c) {
  return static_cast<COLORREF>(c.Red()) | (static_cast<COLORREF>(c.Green()) << 8) |
         (static_cast<COLORREF>(c.Blue()) << 16);
}
