/*
 * Implements the writers declared in output_file.h, turning library and system failures into
 * std::runtime_error for the command's guard to report; ConvertReport calls RefuseInput before it
 * writes anything.
 */
#include "apps/quillet/output_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "apps/quillet/cli.h"
#include "quillet/exceptions.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"

namespace output_file {

void RefuseInput(const std::string& out, std::initializer_list<std::pair<std::string, const char*>> inputs) {
  for (const auto& [input, what] : inputs) {
    std::error_code ec;
    // The error-code overload of equivalent never throws: an output that does not exist yet sets
    // ec and yields false, so it is not refused.
    if (!input.empty() && std::filesystem::equivalent(out, input, ec))
      throw cli::InputError("will not write " + out + ": it is " + what + " (" + input +
                            ") that this command reads; choose another output file");
  }
}

void Write(const std::string& path, const std::string& text) {
  try {
    ReplaceFileAtomically(path, text.data(), text.size());
  } catch (const CFileException& e) {
    throw std::runtime_error(e.what());
  }
}

void WriteStdout(const std::string& text) {
  // errno is cleared first, so a failure that sets none is reported as EIO rather than with a
  // stale reason.
  errno = 0;
  const bool bWritten = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (!bWritten || std::fflush(stdout) != 0)
    throw std::runtime_error("cannot write to standard output: " + SystemErrorText(errno ? errno : EIO));
}

}  // namespace output_file
