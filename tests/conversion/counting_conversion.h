// What the test conversion library counts, read by the tests through dlsym("TestConversionCounts")
// on their own handle of the library (which keeps it loaded between conversions).
#pragma once

struct STestConversionCounts {
  int nArraysMade = 0, nArraysDeleted = 0;
  int nEntriesMade = 0, nEntriesDeleted = 0;
  int nCalls = 0;     // GetAlienReportsAsMOP
  int nHostsSet = 0;  // QLTSetConversionHost with a host
};
typedef STestConversionCounts* (*TestConversionCountsFunc)();
