// The manual pages, docs/man/pelora.1 and pelora-render.1: their options
// against each program's --help, and the pages as installed (the version
// and date filled in) against man-db's own checks of their roff, set at 60
// and 80 columns and for PostScript.

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "help_options.h"

namespace {

struct ManPage {
  const char* name;
  const char* source;     // as written, in docs/man/
  const char* installed;  // with the version and date, as the package holds it
  const char* program;    // whose --help the OPTIONS section lists
  std::vector<const char*> sections;
};

const ManPage kPages[] = {
    {"pelora.1", PELORA_MAN_SOURCE_DIR "/pelora.1", PELORA_MAN_BUILD_DIR "/pelora.1", PELORA_PROGRAM,
     {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "EXIT STATUS", "SEE ALSO"}},
    {"pelora-render.1", PELORA_RENDER_MAN_PAGE, PELORA_MAN_BUILD_DIR "/pelora-render.1", PELORA_RENDER_TOOL,
     {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "SECURITY", "EXAMPLES"}},
};

std::string ReadFile(const char* path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Output {
  int status = -1;
  std::string text;
};

// Runs a shell command and returns its status and what it wrote to stdout.
Output RunShell(const std::string& command) {
  Output out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
  const int status = ::pclose(pipe);
  out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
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

// The width of a line of terminal text in columns: one a character, as
// every character these pages set is narrow (the half-width katakana too).
std::size_t Columns(const std::string& line) {
  return static_cast<std::size_t>(std::count_if(line.begin(), line.end(),
                                                [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Whether a line of terminal text ends in a word broken at a hyphen, a
// minus or groff's hyphenation mark (U+2010): a dash right after a
// character that is not a space.
bool EndsInBrokenWord(const std::string& line) {
  for (const std::string_view dash : {"-", "\xE2\x80\x90", "\xE2\x88\x92"}) {
    if (line.size() > dash.size() && line.ends_with(dash) && line[line.size() - dash.size() - 1] != ' ') return true;
  }
  return false;
}

TEST(ManPageTest, OptionsAreThoseOfHelp) {
  for (const ManPage& page : kPages) {
    SCOPED_TRACE(page.name);
    const std::set<std::string> help = OptionsOf(HelpTextOf(page.program));
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(help, ManPageOptions(ReadFile(page.source)));
  }
}

TEST(ManPageTest, HasTheUsualSections) {
  for (const ManPage& page : kPages) {
    SCOPED_TRACE(page.name);
    const std::string text = ReadFile(page.source);
    for (const char* section : page.sections) {
      EXPECT_NE(std::string::npos, text.find(std::string("\n.SH ") + section + "\n")) << section;
    }
  }
}

// What lintian runs on a manual page, in its environment: any warning from
// groff fails.
TEST(ManPageTest, FormatsWithoutWarnings) {
  for (const ManPage& page : kPages) {
    SCOPED_TRACE(page.name);
    const Output out = RunShell(
        std::string("LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z '") +
        page.installed + "' 2>&1 >/dev/null");
    ASSERT_NE(127, out.status) << "no man: install man-db (scripts/setup-deps does)";
    EXPECT_EQ(0, out.status);
    EXPECT_EQ("", out.text);
  }
}

// Set for a terminal of 60 and of 80 columns: no warning, no line wider than
// the terminal, no word broken at a line's end (hyphenation is off, and a
// line may end in a dash only where the dash is a word of its own), and the
// footer names the version and the release day.
TEST(ManPageTest, SetsCleanlyAtSixtyAndEightyColumns) {
  for (const ManPage& page : kPages) {
    for (int width : {60, 80}) {
      SCOPED_TRACE(std::string(page.name) + " at " + std::to_string(width) + " columns");
      const std::string groff = "groff -K utf8 -man -Tutf8 -ww -P -cbou -rLL=" + std::to_string(width) + "n -rLT=" +
                                std::to_string(width) + "n '" + page.installed + "'";
      const Output warnings = RunShell(groff + " 2>&1 >/dev/null");
      ASSERT_NE(127, warnings.status) << "no groff: install groff-base";
      EXPECT_EQ(0, warnings.status);
      EXPECT_EQ("", warnings.text);

      const Output set = RunShell(groff + " 2>/dev/null");
      std::istringstream lines(set.text);
      std::string last;
      for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(Columns(line), static_cast<std::size_t>(width)) << line;
        EXPECT_FALSE(EndsInBrokenWord(line)) << "a word broken at the line's end: " << line;
        if (!line.empty()) last = line;
      }
      EXPECT_NE(std::string::npos, last.find("Pelora " PELORA_VERSION)) << "footer: " << last;
      EXPECT_NE(std::string::npos, last.find(PELORA_RELEASE_DATE)) << "footer: " << last;
    }
  }
}

// Printed, through groff's PostScript device: every character has a glyph
// there (the Japanese button label is named in English for it).
TEST(ManPageTest, SetsForPostScriptWithoutWarnings) {
  for (const ManPage& page : kPages) {
    SCOPED_TRACE(page.name);
    const Output out =
        RunShell(std::string("groff -K utf8 -man -Tps -ww '") + page.installed + "' 2>&1 >/dev/null");
    ASSERT_NE(127, out.status) << "no groff";
    EXPECT_EQ(0, out.status);
    EXPECT_EQ("", out.text);
  }
}

}  // namespace
