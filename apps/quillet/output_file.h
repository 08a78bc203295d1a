// How the quillet program writes the files a command makes (a template's JSON, a scaffold):
// never over one of the command's inputs, always whole (a temporary file renamed over the old
// one), and with every failure reported.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace output_file {

// Throws cli::InputError when out is the same file as one of the inputs (also through a link or
// another name): writing it would destroy what the command reads. Each input is its path and
// what it is ("the template"); an empty path is skipped.
void RefuseInput(const std::string& out, std::initializer_list<std::pair<std::string, const char*>> inputs);

// Replaces path with text through a temporary file in its folder. Throws std::runtime_error
// naming the file and the system's reason when it cannot (the old file stays as it was).
void Write(const std::string& path, const std::string& text);

// Writes text to standard output and flushes it. Throws std::runtime_error with the system's
// reason when that fails (a full disk, a closed pipe).
void WriteStdout(const std::string& text);

}  // namespace output_file
