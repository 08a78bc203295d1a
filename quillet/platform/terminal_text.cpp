/*
 * Escapes control bytes so that terminal output is shown literally: printable bytes are copied,
 * and each C0 control, DEL or UTF-8-encoded C1 control becomes a visible escape.
 */
#include "quillet/platform/terminal_text.h"

#include <cstdio>

CString TerminalText(std::string_view text, bool bKeepLineFeeds) {
  CString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    char escape[8];
    // A C2 lead byte is escaped only when a byte in 80..9F follows it; a C2 at the very end, or
    // before any other byte, is copied unchanged by the next branch.
    if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // A C1 control in UTF-8: some terminals take U+009B as the start of a command, like ESC [.
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(text[++i]));
      out += escape;
    } else if (u >= 0x20 && u != 0x7F) {
      out += text[i];
    } else if (u == '\n') {
      out += bKeepLineFeeds ? "\n" : "\\n";
    } else if (u == '\r') {
      out += "\\r";
    } else if (u == '\t') {
      out += "\\t";
    } else {
      std::snprintf(escape, sizeof escape, "\\x%02X", u);
      out += escape;
    }
  }
  return out;
}
