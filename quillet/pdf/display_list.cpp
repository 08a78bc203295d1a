/*
 * PageStore moves page operation text out of memory into an unnamed temporary file, created on the
 * first Spill. Each spill is appended at the file's end, and Read gets it back by its offset and
 * size. Any I/O error throws runtime_error with the system's message.
 */
#include "quillet/pdf/display_list.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace pdfbinding {

namespace {
[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::system_category().message(error));
}
}  // namespace

PageStore::~PageStore() {
  if (m_file != nullptr) std::fclose(m_file);
}

PageStore::Chunk PageStore::Spill(std::string& ops) {
  if (m_file == nullptr) {
    // Unnamed: the system removes it when it is closed, whatever happens to the run.
    m_file = std::tmpfile();
    if (m_file == nullptr) Fail("cannot create a temporary file for the pages", errno);
  }
  // Chunks lie end to end: spills of 100 and then 50 bytes give {0, 100} and {100, 50}.
  Chunk chunk{m_size, ops.size()};
  // The seek is needed because Read may have moved the file position away from the end.
  if (std::fseek(m_file, static_cast<long>(m_size), SEEK_SET) != 0 ||
      std::fwrite(ops.data(), 1, ops.size(), m_file) != ops.size() || std::fflush(m_file) != 0)
    Fail("cannot write the pages' temporary file", errno);
  m_size += ops.size();
  // Swapping with an empty string releases the buffer's memory, which clear() would keep.
  std::string().swap(ops);
  return chunk;
}

void PageStore::Read(const Chunk& chunk, std::string& out) {
  out.resize(chunk.size);
  // errno is cleared so that a short read that sets no error code is reported as EIO.
  errno = 0;
  if (std::fseek(m_file, static_cast<long>(chunk.offset), SEEK_SET) != 0 ||
      std::fread(out.data(), 1, chunk.size, m_file) != chunk.size)
    Fail("cannot read the pages' temporary file", errno != 0 ? errno : EIO);
}

}  // namespace pdfbinding
