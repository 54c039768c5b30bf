/*
 * Runs a program with --help through the shell and picks the option names out of what it prints. A
 * pipe that cannot be opened gives an empty text, and from that an empty set.
 */
#include "help_options.h"

#include <cstdio>
#include <sstream>

std::string HelpText() { return HelpTextOf(PELORA_RENDER_TOOL); }

std::string HelpTextOf(const std::string& program) {
  const std::string command = "'" + program + "' --help";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  ::pclose(pipe);
  return text;
}

std::set<std::string> OptionsOf(const std::string& help) {
  std::set<std::string> options;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  -")) continue;
    // The option column ends at the first run of two spaces.
    const std::string column = line.substr(2, line.find("  ", 2) - 2);
    std::istringstream names(column);
    for (std::string name; std::getline(names, name, ',');) {
      name.erase(0, name.find_first_not_of(' '));
      options.insert(name.substr(0, name.find_first_of(" =")));
    }
  }
  return options;
}
