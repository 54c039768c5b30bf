// The options pelora-render's (and pelora's) --help lists, as the tests read them.
#pragma once

#include <set>
#include <string>

// What "pelora-render --help" prints.
std::string HelpText();
// What "PROGRAM --help" prints.
std::string HelpTextOf(const std::string& program);

// The options named on the option lines of a usage text: lines that start
// with two spaces and a '-', where "  -h, --help  show..." names -h and
// --help, and "  --format=FORMAT  ..." names --format.
std::set<std::string> OptionsOf(const std::string& help);
