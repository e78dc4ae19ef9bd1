// Reading a data source as numbered lines, and reporting a fault in it the way a
// compiler does ("file:line: message"), so a bad source stops the build loudly.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tools {

struct SourceError {
  std::string path;
  int line = 0;  // 0: the file as a whole
  std::string message;
};

inline void Report(const SourceError& e) {
  if (e.line > 0)
    std::fprintf(stderr, "%s:%d: error: %s\n", e.path.c_str(), e.line, e.message.c_str());
  else
    std::fprintf(stderr, "%s: error: %s\n", e.path.c_str(), e.message.c_str());
}

// Splits the file at '\n'; a '\r' before it is dropped. Returns false when the file cannot be read.
inline bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  std::string text = all.str();
  lines.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return true;
}

// Writes the bytes next to the target and renames them into place, so a failed run
// never leaves a half-written file that looks up to date.
inline bool WriteFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

inline bool IsBlankOrComment(const std::string& line) {
  std::size_t i = line.find_first_not_of(" \t");
  return i == std::string::npos || line[i] == '#';
}

}  // namespace tools
