// Text as it goes into an RTF document. The file is 7-bit: every character above 127 is written
// as "\uN" (N the signed 16-bit UTF-16 unit, a character beyond the Basic Multilingual Plane as two
// of them) followed by what a reader without Unicode shows instead: the Windows-1252 byte \'hh for
// a character of that code page, "?" for any other. A character of Windows-1252 is not written as
// \'hh alone: a reader decodes \'hh by the character set of the current font, and the factory
// fonts name the default character set (1), whose bytes LibreOffice cannot decode. That is the
// file's transport encoding and applies to every byte written; it never changes an ASCII byte.
#pragma once

#include <string_view>

#include "quillet/win_types.h"

// Text to be shown as text: "\" becomes "\\", "{" "\{", "}" "\}", "<" "\<<" and ">" "\>>", and
// every character above 127 is encoded as above (malformed UTF-8 becomes U+FFFD, \u-3?, and so
// does a NUL). Text without those characters keeps its bytes.
CString EscapeRtf(std::string_view text);
// EscapeRtf of text, appended to out (no allocation once out has grown to fit).
void AppendEscapedRtf(CString& out, std::string_view text);
// The raw variant, for control words and markup: only characters above 127 (and NULs) are encoded.
void AppendRawRtf(CString& out, std::string_view text);
// True when text holds a byte above 127 or a NUL (the raw variant would change it).
bool NeedsRtfEncoding(std::string_view text);
// Appends n in decimal, the form of every number in control words.
void AppendRtfNumber(CString& out, int n);
