/*
 * Reads and rewrites the switch file of a settings folder. Get returns the first valid line for
 * the name. Set rebuilds the whole text, putting one new line where the name's first line stood,
 * or appending it, and hands the text to ReplaceFileAtomically. Lines are read with either "\r\n"
 * or "\n" endings and written back with "\n".
 */
#include "quillet/platform/config_store.h"

#include <cerrno>
#include <string_view>
#include <vector>

#include "quillet/exceptions.h"
#include "quillet/platform/file_io.h"
#include "quillet/platform/ui_services.h"

namespace FBC {

namespace {

constexpr char kFileName[] = "quillet.conf";

// Restricting names to these characters keeps '=' out of them, so "A" never matches the line
// "AB=1". ValueOf requires the exact length, and Set requires the "A=" prefix.
bool IsValidName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return false;
  return true;
}

// The file's lines without their line ends; empty when it cannot be read (a missing file is an
// empty store).
std::vector<std::string> ReadLines(const CString& strPath) {
  std::vector<std::string> lines;
  std::vector<std::uint8_t> bytes;
  try {
    // Any read failure, not only a missing file, yields no lines.
    bytes = ReadWholeFile(strPath);
  } catch (const CFileException&) {
    return lines;
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  while (!text.empty()) {
    const std::size_t nEnd = text.find('\n');
    std::string_view line = text.substr(0, nEnd);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nEnd == std::string_view::npos) break;
    text.remove_prefix(nEnd + 1);
  }
  return lines;
}

// The value of a "NAME=0|1" line for name; -1 when the line is another name's or not valid.
int ValueOf(std::string_view line, std::string_view name) {
  // The line must be exactly the name, '=' and one character: "FAST=1" matches FAST because 6 == 4
  // + 2.
  if (line.size() != name.size() + 2 || !line.starts_with(name) || line[name.size()] != '=') return -1;
  const char c = line.back();
  return c == '1' ? 1 : c == '0' ? 0 : -1;
}

}  // namespace

CString ConfigurationPath(const CString& strFolder) {
  return strFolder.empty() ? CString() : JoinPath(strFolder, kFileName);
}

bool GetConfigurationBoolean(const CString& strFolder, const CString& strName, bool& bValue) {
  if (strFolder.empty() || !IsValidName(strName)) return false;
  // A line such as "FAST=x" gives -1 and is skipped, so a later valid line of the same name still
  // counts.
  for (const std::string& line : ReadLines(ConfigurationPath(strFolder))) {
    const int nValue = ValueOf(line, strName);
    if (nValue >= 0) {
      bValue = nValue == 1;
      return true;
    }
  }
  return false;
}

bool SetConfigurationBoolean(const CString& strFolder, const CString& strName, bool bValue,
                             CString& strError) {
  if (strFolder.empty()) {
    strError = "no settings folder is set: the value " + strName + " is not kept";
    return false;
  }
  if (!IsValidName(strName)) {
    strError = "'" + strName + "' is not a configuration name (letters, digits and underscores)";
    return false;
  }
  const CString strPath = ConfigurationPath(strFolder);
  const CString strLine = strName + (bValue ? "=1" : "=0");
  CString text;
  bool bReplaced = false;
  for (const std::string& line : ReadLines(strPath)) {
    // Every earlier line of the name gives way to the one new line.
    if (line.starts_with(strName + "=")) {
      if (!bReplaced) text += strLine + "\n";
      bReplaced = true;
      continue;
    }
    text += line + "\n";
  }
  if (!bReplaced) text += strLine + "\n";
  try {
    ReplaceFileAtomically(strPath, text.data(), text.size());
  } catch (const CFileException& e) {
    // The message names the file and gives the system's text for the errno that the failing call
    // left.
    strError = strPath + ": " + SystemErrorText(e.m_nErrno);
    return false;
  }
  return true;
}

}  // namespace FBC
