// pelora-render ended by a signal at random moments of its run, many times
// over, on each kind of file system: nothing may be left beside the target
// (no temporary file, named or not), and the target is whole, either the
// old file or the new image. Signals the tool catches are swept with
// unnamed files (O_TMPFILE) and without them; SIGKILL, which nothing
// catches, with them, on the test's own folder, a tmpfs and an ext4 image,
// where only the moment between a replacement's naming and its rename can
// leave its hidden file, whole.

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

// Enough runs for the signal to meet the tool while its image is being
// written many times over: the tool's old way (a named temporary file,
// removed on SIGINT, SIGTERM and SIGHUP only) left one in about 1 run in 10
// for the other signals.
constexpr int kRuns = 150;

constexpr const char* kOld = "the previous good image";

enum class Where { kTestFolder, kTmpfs, kExt4 };

struct Sweep {
  const char* name;
  int signal;
  bool no_unnamed_files;
  Where where = Where::kTestFolder;
};

void PrintTo(const Sweep& sweep, std::ostream* os) { *os << sweep.name; }

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a program and waits for it; true when it exits with 0.
bool Succeeds(std::vector<std::string> argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

class EndingSignalTest : public ::testing::TestWithParam<Sweep> {
 protected:
  void SetUp() override {
    std::string root = (fs::temp_directory_path() / "pelora-render-signal.XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(root.data()));
    root_ = root;
    work_ = root_ / "work";
    fs::create_directory(work_);
    if (GetParam().where != Where::kTestFolder) Mount(GetParam().where);
  }

  void TearDown() override {
    if (mounted_) ::umount2(work_.c_str(), MNT_DETACH);
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Mounts a file system of that kind on work/, in a mount namespace of
  // the test's own, so that nothing stays mounted whatever becomes of it.
  void Mount(Where where) {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs or an ext4 image needs root";
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      GTEST_SKIP() << "no mount namespace of the test's own: " << std::strerror(errno);
    }
    if (where == Where::kTmpfs) {
      if (::mount("pelora-test", work_.c_str(), "tmpfs", 0, "size=16m") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs: " << std::strerror(errno);
      }
    } else {
      const fs::path image = root_ / "ext4.img";
      std::ofstream(image, std::ios::binary).close();
      fs::resize_file(image, 32 << 20);
      if (!Succeeds({"mkfs.ext4", "-q", "-F", image.string()})) {
        GTEST_SKIP() << "mkfs.ext4 (package e2fsprogs) could not make an ext4 image";
      }
      if (!Succeeds({"mount", "-o", "loop", image.string(), work_.string()})) {
        GTEST_SKIP() << "cannot mount an ext4 image on a loop device here";
      }
      fs::remove(work_ / "lost+found");
    }
    mounted_ = true;
  }

  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path root_;
  fs::path work_;
  bool mounted_ = false;
};

TEST_P(EndingSignalTest, NothingLeftAndTheTargetWhole) {
  const Sweep& sweep = GetParam();
  ToolRun run;
  run.args = {"out.png"};
  run.dir = work_.string();
  run.out_path = (root_ / "stdout").string();
  run.err_path = (root_ / "stderr").string();
  run.no_unnamed_files = sweep.no_unnamed_files;

  // A run to its end gives the image, and how long a run takes here.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(0, RunTool(run).status) << ReadFile(run.err_path);
  const auto took = std::chrono::steady_clock::now() - start;
  const std::string image = ReadFile(work_ / "out.png");

  std::random_device seed;
  const unsigned seed_value = seed();
  RecordProperty("seed", std::to_string(seed_value));
  std::mt19937 random(seed_value);
  // From the start to a little past the end of a run like that one.
  const long span_us =
      std::max(1L, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 3 / 2));
  std::uniform_int_distribution<long> moment(0, span_us);
  run.interrupt = sweep.signal;
  run.interrupt_at = InterruptAt::kAfterDelay;
  int ended_by_signal = 0;
  int killed_between_naming_and_rename = 0;
  for (int i = 1; i <= kRuns; ++i) {
    const bool replacing = i % 2 == 0;
    if (replacing) {
      std::ofstream(work_ / "out.png", std::ios::binary) << kOld;
    } else {
      fs::remove(work_ / "out.png");
    }
    run.delay_us = moment(random);

    const ToolResult result = RunTool(run);

    ASSERT_FALSE(result.timed_out) << "run " << i;
    ASSERT_TRUE(result.status == 0 || result.signal == sweep.signal)
        << "run " << i << ": status " << result.status << ": " << ReadFile(run.err_path);
    if (result.signal == sweep.signal) ++ended_by_signal;
    std::set<std::string> left = Entries();
    // SIGKILL, which nothing catches, may end a replacement between the
    // complete file's naming and its rename, two calls in a row: that file,
    // hidden and whole, is all it may leave.
    if (sweep.signal == SIGKILL && replacing) {
      for (auto name = left.begin(); name != left.end();) {
        if (name->starts_with(".pelora-render-") && ReadFile(work_ / *name) == image) {
          fs::remove(work_ / *name);
          ++killed_between_naming_and_rename;
          name = left.erase(name);
        } else {
          ++name;
        }
      }
    }
    std::string listed;
    for (const std::string& name : left) listed += " " + name;
    ASSERT_TRUE(left.empty() || left == std::set<std::string>{"out.png"})
        << "run " << i << " (signal after " << run.delay_us << " us) left" << listed;
    if (left.empty()) {
      ASSERT_FALSE(replacing) << "run " << i << ": the old file is gone";
    } else {
      const std::string now = ReadFile(work_ / "out.png");
      ASSERT_TRUE(now == image || (replacing && now == kOld))
          << "run " << i << ": the target holds " << now.size() << " bytes of neither";
    }
  }
  RecordProperty("ended_by_signal", ended_by_signal);
  RecordProperty("killed_between_naming_and_rename", killed_between_naming_and_rename);
}

// clang-format off
const Sweep kSweeps[] = {
    {.name = "QuitWithUnnamedFiles", .signal = SIGQUIT, .no_unnamed_files = false},
    {.name = "QuitWithoutUnnamedFiles", .signal = SIGQUIT, .no_unnamed_files = true},
    {.name = "UserSignalWithUnnamedFiles", .signal = SIGUSR1, .no_unnamed_files = false},
    {.name = "UserSignalWithoutUnnamedFiles", .signal = SIGUSR1, .no_unnamed_files = true},
    {.name = "AlarmWithUnnamedFiles", .signal = SIGALRM, .no_unnamed_files = false},
    {.name = "AlarmWithoutUnnamedFiles", .signal = SIGALRM, .no_unnamed_files = true},
    {.name = "BrokenPipeWithUnnamedFiles", .signal = SIGPIPE, .no_unnamed_files = false},
    {.name = "BrokenPipeWithoutUnnamedFiles", .signal = SIGPIPE, .no_unnamed_files = true},
    {.name = "InterruptWithoutUnnamedFiles", .signal = SIGINT, .no_unnamed_files = true},
    {.name = "TerminateWithoutUnnamedFiles", .signal = SIGTERM, .no_unnamed_files = true},
    {.name = "HangUpWithoutUnnamedFiles", .signal = SIGHUP, .no_unnamed_files = true},
    {.name = "KillInTheTestFolder", .signal = SIGKILL, .no_unnamed_files = false},
    {.name = "KillOnATmpfs", .signal = SIGKILL, .no_unnamed_files = false, .where = Where::kTmpfs},
    {.name = "KillOnExt4", .signal = SIGKILL, .no_unnamed_files = false, .where = Where::kExt4},
    {.name = "QuitOnATmpfs", .signal = SIGQUIT, .no_unnamed_files = false, .where = Where::kTmpfs},
    {.name = "QuitOnExt4", .signal = SIGQUIT, .no_unnamed_files = false, .where = Where::kExt4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Sweeps, EndingSignalTest, ::testing::ValuesIn(kSweeps),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
