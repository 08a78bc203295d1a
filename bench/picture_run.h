// The part of a report run that asks a host for the pictures of a Diagram type, timed once per
// benchmark iteration. Counters: how many diagrams there were and how many were drawn; the host's
// notes on the ones it refused are printed after the run.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "modelhost/host/host.h"

inline void RunDiagramPictures(benchmark::State& state, modelhost::ModelInterface& host, std::int32_t typeId,
                               const std::string& folder) {
  ID_OBJECTLong type(typeId);
  int pictures = 0, drawn = 0;
  for (auto _ : state) {
    CQLTModelObjectProperty* tree = host.GetObjectProperties(&type);
    tree->Select();
    QLTPictureList* list = host.GeneratePictures(tree, 2, folder, FALSE);
    tree->Release();
    if (!list) {
      state.SkipWithError(host.GetLoadError().c_str());
      break;
    }
    pictures = list->nCount;
    drawn = 0;
    for (int i = 0; i < list->nCount; ++i) drawn += list->ppEntries[i]->pPicture ? 1 : 0;
    QLTDestroyPictureList(list);
  }
  state.counters["diagrams"] = pictures;
  state.counters["drawn"] = drawn;
  std::printf("%s", host.GetDiagramNotes().c_str());
}

// Processor seconds of this process and of its children that have ended (the drawing process
// counts once the host that started it is gone).
inline double ProcessorSeconds() {
  double seconds = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    ::getrusage(who, &usage);
    seconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  }
  return seconds;
}
