/*
 * Keeps an append-mode trace file open only while tracing is on. SetFile records the path, Enable
 * opens or closes the file, and Write appends each line followed by a newline and a flush. Any I/O
 * failure becomes a runtime_error carrying the system's message. Quote renders a string argument
 * for a trace line.
 */
#include "quillet/pdf/trace.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace pdfbinding {

namespace {
[[noreturn]] void Fail(const std::string& path, int error) {
  throw std::runtime_error("cannot write trace file '" + path +
                           "': " + std::system_category().message(error));
}
}  // namespace

Trace::~Trace() {
  if (m_file != nullptr) std::fclose(m_file);
}

void Trace::SetFile(const std::string& path) {
  // Turning tracing off first means the next Enable opens the new path instead of keeping the old
  // file.
  if (On()) Enable(false);
  m_path = path;
}

void Trace::Enable(bool on) {
  if (on && m_file == nullptr) {
    if (m_path.empty()) throw std::runtime_error("tracing needs the parameter tracefile first");
    m_file = std::fopen(m_path.c_str(), "a");
    if (m_file == nullptr) Fail(m_path, errno);
  } else if (!on && m_file != nullptr) {
    // The member is cleared before fclose so that, even when closing fails and throws, the
    // destructor never closes the same FILE again.
    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0) Fail(m_path, errno);
  }
}

void Trace::Write(std::string_view line) {
  if (m_file == nullptr) return;
  // Flushing after each line puts every written line in the file before Write returns.
  if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() || std::fputc('\n', m_file) == EOF ||
      std::fflush(m_file) != 0)
    Fail(m_path, errno);
}

std::string Trace::Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Other control bytes become two-digit hex escapes, for example byte 1 gives \x01; bytes
        // 0x80 and above pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\x%02x", static_cast<unsigned char>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

}  // namespace pdfbinding
