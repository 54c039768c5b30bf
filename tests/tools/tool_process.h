// Runs the built pelora-render as a shell would run it, in a child process,
// and can send it a signal at the moment it starts writing its output or
// renames it into place.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The moment ToolRun::interrupt is sent.
enum class InterruptAt { kFirstWrite, kRename, kAfterDelay };

struct ToolRun {
  std::string tool = PELORA_RENDER_TOOL;  // the program to run: the build's, or a copy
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
  // kRename: the signal is sent instead as the tool calls rename(2) (or
  // renameat), which then goes on: it arrives once the rename has begun.
  // kAfterDelay: the signal is sent delay_us microseconds after the tool
  // was started, wherever it is by then (it may have ended).
  InterruptAt interrupt_at = InterruptAt::kFirstWrite;
  long delay_us = 0;
  bool interrupt_ignored = false;  // start the tool with that signal ignored
  // When set, called at that moment instead of sending a signal, while the
  // tool waits in its call: to change its files under it.
  std::function<void()> meanwhile;
  // When uid is not -1, the tool runs as that user and group, with no
  // supplementary groups (as "setpriv --reuid --regid --clear-groups"),
  // which must reach the tool and dir on their own.
  uid_t uid = static_cast<uid_t>(-1);
  gid_t gid = static_cast<gid_t>(-1);
  int time_limit_seconds = 60;  // then the tool is killed (SIGKILL)
  // The file system's unnamed files (open(2) with O_TMPFILE) refused with
  // EOPNOTSUPP, as a file system without them refuses them.
  bool no_unnamed_files = false;
  std::vector<std::string> env;  // "NAME=VALUE" set in the tool's environment
};

struct ToolResult {
  int status = -1;           // as a shell shows it: the exit status, or 128 + the signal
  int signal = 0;            // the signal that ended the tool, or 0
  bool interrupted = false;  // the signal was sent, or ToolRun::meanwhile called
  bool timed_out = false;    // the time limit ended the tool
};

ToolResult RunTool(const ToolRun& run);
