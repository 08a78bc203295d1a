// The call trace of the PDFlib binding: one line per call appended to a file, written only while
// tracing is on. A failed write throws std::runtime_error naming the file and the reason.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace pdfbinding {

class Trace {
 public:
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  void SetFile(const std::string& path);
  const std::string& File() const { return m_path; }
  // Opens the file for appending when on; closes it (checked) when off.
  void Enable(bool on);
  bool On() const { return m_file != nullptr; }
  void Write(std::string_view line);

  // A string argument as the trace shows it: in double quotes, with quotes, backslashes and
  // control characters escaped.
  static std::string Quote(std::string_view text);

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
};

}  // namespace pdfbinding
