// The document file: written under a temporary name in the target's folder and renamed over the
// target only when complete. Every write, the flush to disk and the rename are checked; a
// failure throws std::runtime_error naming the file and the system's reason, and leaves the
// target as it was.
#pragma once

#include <cstddef>
#include <string>

namespace pdfbinding {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file of an unfinished document
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file beside target; false with reason when it cannot.
  bool Open(const std::string& target, std::string& reason);
  bool IsOpen() const { return m_fd >= 0; }
  const std::string& Target() const { return m_target; }
  // False (and the reason kept) once any write failed. Writes are gathered and go to the file a
  // block at a time: cairo hands the document over in pieces of a few bytes.
  bool Write(const void* data, std::size_t size);
  // Flushes to disk, closes and renames over the target; throws on failure.
  void Commit();
  // Closes and removes the temporary file.
  void Abandon();
  const std::string& WriteError() const { return m_error; }

 private:
  // Writes what is gathered; false (and the reason kept) when that fails.
  bool Flush();

  int m_fd = -1;
  std::string m_target;
  std::string m_temporary;
  std::string m_error;
  std::string m_buffer;
};

}  // namespace pdfbinding
