// A conversion library for tests: converts ".kvx" files as the reference host's library does,
// but makes its array and entries as types that count their making and deletion. A file whose
// first line is "#null", "#empty" or "#throw" makes it return null, an empty array, or throw.
#include "counting_conversion.h"

#include <fstream>
#include <stdexcept>
#include <string>

#include "kvx/kvx_convert.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

STestConversionCounts g_counts;
CQLTModelObjectInterface* g_pHost = nullptr;

class CCountingArray : public CQLTForeignReportArray {
 public:
  CCountingArray() { ++g_counts.nArraysMade; }
  ~CCountingArray() override { ++g_counts.nArraysDeleted; }
};

class CCountingEntry : public CQLTForeignReport {
 public:
  CCountingEntry() { ++g_counts.nEntriesMade; }
  ~CCountingEntry() override { ++g_counts.nEntriesDeleted; }
};

std::string FirstLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace

TEST_EXPORT STestConversionCounts* TestConversionCounts() { return &g_counts; }

TEST_EXPORT void QLTSetConversionHost(CQLTModelObjectInterface* pHost) {
  if (pHost) ++g_counts.nHostsSet;
  g_pHost = pHost;
}

TEST_EXPORT CQLTForeignReportArray* GetAlienReportsAsMOP(const CString& strPath) {
  ++g_counts.nCalls;
  const std::string mode = FirstLine(strPath);
  if (mode == "#null") return nullptr;
  if (mode == "#empty") return new CCountingArray();
  if (mode == "#throw") throw std::runtime_error("the test library throws");
  std::vector<kvx::Resolved> resolved;
  if (!kvx::ConvertFile(strPath, g_pHost, resolved, stderr)) return nullptr;
  return kvx::Pack<CCountingArray, CCountingEntry>(resolved);
}
