// pelora-render run by root on a name in a shared sticky folder (as /tmp
// is) while another user flips that name, as fast as the kernel lets them,
// between something of their own and a link to a file only root may touch.
// However the runs and the flips fall, that file keeps its owner, its mode
// and its bytes: the tool either writes the other user's own file or
// refuses.

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>  // renameat2
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <grp.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tool_process.h"

namespace {

namespace fs = std::filesystem;

// Enough runs for the flips to meet each moment of the tool's many times
// over: the tool, unmended, gave the file away within the first few dozen.
constexpr int kRuns = 300;

constexpr const char* kSecret = "root's own bytes, which no one else may change\n";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the other user sets up in the shared folder, as a name (relative to
// it) and what it is: a folder, a file of theirs, or a link to a path.
struct Entry {
  enum Kind { kFolder, kFile, kLink } kind;
  const char* name;
  std::string link_target = {};
};

// The arrangement: the two names the other user swaps, over and over, and
// what the tool is asked to write.
struct Race {
  std::vector<Entry> entries;
  const char* flipped;  // the name the tool is given
  const char* other;    // the name it is swapped with
  const char* output;   // the tool's argument, relative to the shared folder
};

class OutputRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "the race needs root to run the tool and another user to flip the name: "
                      "run the tests as root";
    }
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nullptr, nobody) << "no user nobody to be the other user";
    other_uid_ = nobody->pw_uid;
    other_gid_ = nobody->pw_gid;

    // The test's own folder: the other user may pass through it to the
    // shared folder, and no further.
    std::string root = (fs::temp_directory_path() / "pelora-render-race.XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(root.data()));
    root_ = root;
    fs::permissions(root_, fs::perms(0711));
    shared_ = root_ / "shared";
    fs::create_directory(shared_);
    fs::permissions(shared_, fs::perms(01777));
    private_ = root_ / "private";
    fs::create_directory(private_);
    fs::permissions(private_, fs::perms(0700));
  }

  void TearDown() override {
    StopFlipping();
    if (!root_.empty()) fs::remove_all(root_);
  }

  // Makes the protected file, root's, mode 0600, at private/name.
  fs::path MakeSecret(const char* name) {
    const fs::path secret = private_ / name;
    std::ofstream(secret, std::ios::binary) << kSecret;
    fs::permissions(secret, fs::perms(0600));
    return secret;
  }

  // Starts the other user: a process of theirs that makes race.entries in
  // the shared folder, then exchanges the two names without end. Returns
  // once the entries are there.
  void StartFlipping(const Race& race) {
    int ready[2];
    ASSERT_EQ(0, ::pipe(ready));
    const pid_t parent = ::getpid();
    flipper_ = ::fork();
    ASSERT_LE(0, flipper_);
    if (flipper_ == 0) {
      ::close(ready[0]);
      // On failure: the step that failed and its errno, for the parent.
      const auto fail = [&](int step) {
        const int report[2] = {step, errno};
        (void)!::write(ready[1], report, sizeof report);
        ::_exit(1);
      };
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(1);
      if (::setgroups(0, nullptr) != 0 || ::setresgid(other_gid_, other_gid_, other_gid_) != 0 ||
          ::setresuid(other_uid_, other_uid_, other_uid_) != 0) {
        fail(1);
      }
      const int folder = ::open(shared_.c_str(), O_PATH | O_DIRECTORY);
      if (folder < 0) fail(2);
      for (const Entry& entry : race.entries) {
        int made = -1;
        if (entry.kind == Entry::kFolder) made = ::mkdirat(folder, entry.name, 0777);
        if (entry.kind == Entry::kLink) {
          made = ::symlinkat(entry.link_target.c_str(), folder, entry.name);
        }
        if (entry.kind == Entry::kFile) {
          made = ::openat(folder, entry.name, O_WRONLY | O_CREAT | O_EXCL, 0666);
          if (made >= 0) ::fchmod(made, 0666);
          if (made >= 0) made = ::close(made);
        }
        if (made < 0) fail(3);
      }
      const int ready_report[2] = {0, 0};
      if (::write(ready[1], ready_report, sizeof ready_report) != sizeof ready_report) ::_exit(1);
      for (;;) ::renameat2(folder, race.flipped, folder, race.other, RENAME_EXCHANGE);
    }
    ::close(ready[1]);
    int report[2] = {-1, 0};
    const ssize_t n = ::read(ready[0], report, sizeof report);
    ::close(ready[0]);
    ASSERT_EQ(static_cast<ssize_t>(sizeof report), n) << "the other user's process ended at once";
    const char* const steps[] = {"", "could not become the other user",
                                 "cannot reach the shared folder",
                                 "could not make its entries there"};
    ASSERT_EQ(0, report[0]) << "the other user " << steps[report[0]] << " (" << shared_.string()
                            << "): " << std::strerror(report[1])
                            << ". The temporary folder (TMPDIR) must be one every user may pass"
                               " through, as /tmp is.";
  }

  void StopFlipping() {
    if (flipper_ <= 0) return;
    ::kill(flipper_, SIGKILL);
    ::waitpid(flipper_, nullptr, 0);
    flipper_ = -1;
  }

  // Runs the tool as root kRuns times on race.output while the other user
  // flips, and after each run checks that secret is as it was: the same
  // file, root's, mode 0600, with its bytes, and alone in its folder.
  void RunRace(const Race& race, const fs::path& secret) {
    struct stat before;
    ASSERT_EQ(0, ::lstat(secret.c_str(), &before));
    StartFlipping(race);
    if (HasFatalFailure()) return;

    ToolRun run;
    run.args = {"--test-pattern", "--format=ppm", (shared_ / race.output).string()};
    run.dir = root_.string();
    run.out_path = (root_ / "stdout").string();
    run.err_path = (root_ / "stderr").string();
    run.time_limit_seconds = 20;
    int written = 0;
    int refused = 0;
    for (int i = 1; i <= kRuns; ++i) {
      const ToolResult result = RunTool(run);
      ASSERT_FALSE(result.timed_out) << "run " << i << ": the tool ran past its time limit";
      ASSERT_TRUE(result.status == 0 || result.status == 1)
          << "run " << i << ": status " << result.status << ": " << ReadFile(run.err_path);
      (result.status == 0 ? written : refused) += 1;

      struct stat now;
      ASSERT_EQ(0, ::lstat(secret.c_str(), &now)) << "run " << i << ": the file is gone";
      ASSERT_TRUE(before.st_dev == now.st_dev && before.st_ino == now.st_ino)
          << "run " << i << ": the file was replaced (now owner " << now.st_uid << ", mode 0"
          << std::oct << (now.st_mode & 07777) << ")";
      ASSERT_EQ(std::make_pair(0u, 0u), std::make_pair(now.st_uid, now.st_gid))
          << "run " << i << ": the file was given away";
      ASSERT_EQ(0600u, now.st_mode & 07777) << "run " << i << ": the file's mode changed";
      ASSERT_EQ(kSecret, ReadFile(secret)) << "run " << i << ": the file was written";
      ASSERT_EQ(1, std::distance(fs::directory_iterator(secret.parent_path()), {}))
          << "run " << i << ": something was left beside the file";
    }
    StopFlipping();
    RecordProperty("written", written);
    RecordProperty("refused", refused);
  }

  uid_t other_uid_ = 0;
  gid_t other_gid_ = 0;
  fs::path root_;
  fs::path shared_;
  fs::path private_;
  pid_t flipper_ = -1;
};

// The name is the other user's own file one moment, their link to root's
// file the next.
TEST_F(OutputRaceTest, FileAndLinkToRootsFile) {
  const fs::path secret = MakeSecret("secret");
  RunRace({.entries = {{Entry::kFile, "out.ppm"}, {Entry::kLink, "bait", secret.string()}},
           .flipped = "out.ppm", .other = "bait", .output = "out.ppm"},
          secret);
}

// The name is always a link of theirs: to their own file, or to root's.
TEST_F(OutputRaceTest, LinkToTheirFileAndLinkToRootsFile) {
  const fs::path secret = MakeSecret("secret");
  RunRace({.entries = {{Entry::kFile, "mine"},
                       {Entry::kLink, "out.ppm", (shared_ / "mine").string()},
                       {Entry::kLink, "bait", secret.string()}},
           .flipped = "out.ppm", .other = "bait", .output = "out.ppm"},
          secret);
}

// The folder on the way is theirs one moment, their link to root's private
// folder, which holds a file of the same name, the next.
TEST_F(OutputRaceTest, FolderAndLinkToRootsFolder) {
  const fs::path secret = MakeSecret("out.ppm");
  RunRace({.entries = {{Entry::kFolder, "images"},
                       {Entry::kLink, "bait", private_.string()}},
           .flipped = "images", .other = "bait", .output = "images/out.ppm"},
          secret);
}

}  // namespace
