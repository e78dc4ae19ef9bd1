#include "modem/modem_dial.hh"

#include <fstream>

#include "kit/serial/tcp_socket.hh"
#include "kit/text/ascii.hh"

namespace modem {

namespace {

std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string_view::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(a, b - a + 1));
}

std::string DigitsOf(std::string_view s) {
  std::string d;
  for (char c : s)
    if (kit::IsDigit(c)) d.push_back(c);
  return d;
}

bool NamesHost(std::string_view s) {
  for (char c : s) {
    if (c == ':') return true;
    if (kit::IsLetter(c) && c != 'W' && c != 'w') return true;
  }
  return false;
}

}  // namespace

bool LookUpDirectory(const std::string& path, const std::string& digits, std::string* target) {
  if (path.empty() || digits.empty()) return false;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    if (DigitsOf(std::string_view(line).substr(0, eq)) != digits) continue;
    *target = Trim(std::string_view(line).substr(eq + 1));
    return !target->empty();
  }
  return false;
}

bool InterpretDialString(std::string_view dial, const std::string& directoryPath, DialTarget* out, std::string* why) {
  std::string s = Trim(dial);
  if (!s.empty() && (s[0] == 'T' || s[0] == 't' || s[0] == 'P' || s[0] == 'p')) s = Trim(std::string_view(s).substr(1));
  std::string target;
  if (NamesHost(s)) {
    target = s;
  } else {
    std::string digits = DigitsOf(s);
    if (digits.empty()) {
      *why = "nothing to dial";
      return false;
    }
    if (!LookUpDirectory(directoryPath, digits, &target)) {
      *why = digits + " is not in the modem directory";
      return false;
    }
  }
  if (!kit::SplitHostPort(target, &out->host, &out->port, "23") || out->host.empty()) {
    *why = "cannot dial " + target;
    return false;
  }
  return true;
}

}  // namespace modem
