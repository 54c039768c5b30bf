// Runs the built pelora-render as a shell would run it, in a child process,
// and can send it a signal at the moment it starts writing its output.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
  std::vector<std::string> args;
  std::string dir;            // the working directory
  std::string out_path;       // where standard output goes (standard input is /dev/null)
  std::string err_path;       // where standard error goes
  long file_size_limit = -1;  // bytes, as "ulimit -f" sets it; -1 for none
  // When not 0, this signal is sent as the tool makes its first write(2) to
  // anything but standard error, so it arrives while that write is in the
  // kernel or the moment it returns: after any temporary file exists and
  // before it could be renamed.
  int interrupt = 0;
  bool interrupt_ignored = false;  // start the tool with that signal ignored
};

struct ToolResult {
  int status = -1;           // as a shell shows it: the exit status, or 128 + the signal
  int signal = 0;            // the signal that ended the tool, or 0
  bool interrupted = false;  // the signal was sent
};

ToolResult RunTool(const ToolRun& run);
