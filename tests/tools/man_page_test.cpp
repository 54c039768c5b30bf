// docs/man/pelora-render.1 against the tool's --help, and against man-db's
// own checks of its roff.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "help_options.h"

namespace {

constexpr const char* kManPage = PELORA_RENDER_MAN_PAGE;

std::string ReadManPage() {
  std::ifstream in(kManPage);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A line of roff as plain words: "\-" is a minus, font changes and the
// quotes of macro arguments go, and so does the macro's own name.
std::string PlainText(std::string line) {
  if (line.starts_with('.')) line.erase(0, std::min(line.find(' '), line.size()));
  std::string plain;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
      plain += '-';
      ++i;
    } else if (line[i] == '\\' && i + 2 < line.size() && line[i + 1] == 'f') {
      i += 2;
    } else if (line[i] != '"') {
      plain += line[i];
    }
  }
  return plain;
}

// The options named by the tags (the line after each .TP) of the OPTIONS
// section: every word that starts with '-', up to any '=' or ','.
std::set<std::string> ManPageOptions(const std::string& page) {
  std::set<std::string> options;
  std::istringstream lines(page);
  bool in_options = false;
  bool tag_next = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
    if (!in_options) continue;
    if (tag_next) {
      std::istringstream words(PlainText(line));
      for (std::string word; words >> word;) {
        if (word.starts_with('-')) options.insert(word.substr(0, word.find_first_of("=,")));
      }
    }
    tag_next = line == ".TP";
  }
  return options;
}

TEST(ManPageTest, OptionsAreThoseOfHelp) {
  const std::set<std::string> help = OptionsOf(HelpText());
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help, ManPageOptions(ReadManPage()));
}

TEST(ManPageTest, HasTheUsualSections) {
  const std::string page = ReadManPage();
  for (const char* section :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "EXAMPLES"}) {
    EXPECT_NE(std::string::npos, page.find(std::string("\n.SH ") + section + "\n")) << section;
  }
}

// What lintian runs on a manual page, in its environment: any warning from
// groff fails.
TEST(ManPageTest, FormatsWithoutWarnings) {
  const std::string command =
      std::string(
          "LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '") +
      kManPage + "' 2>&1 >/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(nullptr, pipe);
  std::string warnings;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    warnings.append(buffer, n);
  }
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(127, WEXITSTATUS(status)) << "no man: install man-db (scripts/setup-deps does)";
  EXPECT_EQ(0, WEXITSTATUS(status));
  EXPECT_EQ("", warnings);
}

}  // namespace
