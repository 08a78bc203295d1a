// Text as it goes into an HTML page. Pages are pure ASCII: every character above 127 is written as
// a numeric character reference (&#233;), so a page shows the same in any browser whatever
// character set it assumes.
#pragma once

#include <string_view>

#include "quillet/win_types.h"

// Text to be shown as text: the markup characters & < > " become &amp; &lt; &gt; &quot;, and every
// character above 127 a numeric reference (malformed UTF-8 becomes &#65533;).
CString HtmlEscape(std::string_view text);
// HtmlEscape appended to out, for writers that build a row in one buffer.
void AppendHtmlEscaped(CString& out, std::string_view text);
// HtmlEscape for a value between single quotes (alt='...'): the apostrophe becomes &#39; as well.
CString HtmlAttributeEscape(std::string_view text);
// The raw variant, for markup only: & < > " stay as they are; only characters above 127 become
// numeric references. Every page byte passes through it, and it leaves ASCII unchanged.
CString HtmlRaw(std::string_view text);

// True when every byte of text is below 128: the text goes into a page as it is.
bool IsAscii(std::string_view text);

// Breaks a text that is longer than nWidth characters into lines of about nWidth characters by
// turning blanks into line feeds: when a line fills, its last white-space character becomes the
// line feed; a word longer than a line is kept whole and the white space after it breaks. Lines
// never break inside a word. nWidth below 1 turns wrapping off.
CString WrapText(std::string_view text, int nWidth);

// A colour as six lower-case hexadecimal digits, red first ("ff0000" for pure red).
CString HtmlColor(COLORREF cr);
