/*
 * Turns a report file into resolved reports in three steps that stop at the first failure:
 * ReadFile loads the bytes, Read parses them and Resolve looks the names up through the host. Each
 * failure is printed through Complain. DestroyArray frees an array built by Pack, together with
 * the references its entries hold.
 */
#include "kvx_convert.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kvx {

namespace {

void Complain(std::FILE* err, const std::string& path, const Error& error) {
  if (error.nLine > 0)
    std::fprintf(err, "%s:%d: %s\n", path.c_str(), error.nLine, error.message.c_str());
  else
    std::fprintf(err, "%s: %s\n", path.c_str(), error.message.c_str());
}

// The file's bytes, at most one more than a file may hold; false with error when it cannot be read.
bool ReadFile(const std::string& path, std::string& text, Error& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = Error{0, std::string("cannot open: ") + std::strerror(errno)};
    return false;
  }
  text.clear();
  char buffer[65536];
  // A short final read sets failbit but still leaves gcount bytes, so the condition lets those be
  // appended before the loop ends.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Stopping just past the limit keeps a huge file from being loaded whole; Read then rejects
    // the text by its size.
    if (text.size() > kMaxFileSize) break;
  }
  if (in.bad()) {
    error = Error{0, std::string("cannot read: ") + std::strerror(errno)};
    return false;
  }
  return true;
}

}  // namespace

bool ConvertFile(const std::string& path, CQLTModelObjectInterface* pHost, std::vector<Resolved>& resolved,
                 std::FILE* err) {
  resolved.clear();
  Error error;
  std::string text;
  std::vector<kvx::Report> reports;
  if (!ReadFile(path, text, error) || !Read(text, reports, error)) {
    Complain(err, path, error);
    return false;
  }
  if (!pHost) {
    Complain(err, path, Error{0, "no model is open to find the reports' object types and properties in"});
    return false;
  }
  if (!Resolve(*pHost, reports, resolved, error)) {
    Complain(err, path, error);
    return false;
  }
  return true;
}

void DestroyArray(CQLTForeignReportArray* pArray) {
  if (!pArray) return;
  // m_pData is tested on each pass so an array whose data allocation failed is still freed; null
  // entries are the slots a Pack left unfilled in its zeroed data.
  for (std::int32_t i = 0; pArray->m_pData && i < pArray->m_nSize; ++i) {
    CQLTForeignReport* pEntry = pArray->m_pData[i];
    if (!pEntry) continue;
    if (pEntry->m_pMop) pEntry->m_pMop->Release();
    if (pEntry->m_pObjectType) pEntry->m_pObjectType->Release();
    delete pEntry;
  }
  delete pArray;
}

}  // namespace kvx
