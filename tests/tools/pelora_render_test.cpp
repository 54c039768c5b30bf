// Runs the built pelora-render in a folder of its own, one row of a table at
// a time, and checks what it leaves behind: the status and the message, the
// target's bytes (against the renderer's own buffer) or its absence, and
// that nothing else, no temporary file above all, is left in the folder.

#include <fcntl.h>
#include <linux/fs.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame_buffer.h"
#include "help_options.h"
#include "scene.h"
#include "tool_process.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

// Bytes 0..2 of every pixel, row 0 first: what the tool should write.
std::vector<std::uint8_t> ExpectedRgb(bool test_pattern) {
  InitScene();
  if (!test_pattern) RenderImage();
  std::vector<std::uint8_t> rgb;
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) {
    rgb.insert(rgb.end(), &g_image[i], &g_image[i] + 3);
  }
  return rgb;
}

// The pixels of a binary PPM as the tool writes it, or nothing when the
// header or the size is not that of a 512 x 512 image with maxval 255.
std::optional<std::vector<std::uint8_t>> DecodePpm(const std::string& file) {
  const std::string header = "P6\n512 512\n255\n";
  if (file.compare(0, header.size(), header) != 0) return std::nullopt;
  if (file.size() != header.size() + std::size_t{IMAGE_SIZE} * IMAGE_SIZE * 3) return std::nullopt;
  return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(header.size()),
                                   file.end());
}

// The pixels of a 512 x 512 PNG, or nothing when Qt cannot read it.
std::optional<std::vector<std::uint8_t>> DecodePng(const std::string& file) {
  QImage image;
  if (!image.loadFromData(QByteArray(file.data(), static_cast<qsizetype>(file.size())), "PNG")) {
    return std::nullopt;
  }
  if (image.width() != IMAGE_SIZE || image.height() != IMAGE_SIZE) return std::nullopt;
  image.convertTo(QImage::Format_RGB888);
  std::vector<std::uint8_t> rgb;
  for (int row = 0; row < IMAGE_SIZE; ++row) {
    const uchar* line = image.constScanLine(row);
    rgb.insert(rgb.end(), line, line + IMAGE_SIZE * 3);
  }
  return rgb;
}

// Where two pixel arrays first differ, for a readable failure.
std::string FirstDifference(const std::vector<std::uint8_t>& expected,
                            const std::vector<std::uint8_t>& actual) {
  if (expected.size() != actual.size()) return "sizes differ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      const std::size_t pixel = i / 3;
      std::ostringstream s;
      s << "pixel (" << pixel / IMAGE_SIZE << ", " << pixel % IMAGE_SIZE << ") byte " << i % 3
        << ": expected " << int{expected[i]} << ", got " << int{actual[i]};
      return s.str();
    }
  }
  return {};
}

bool IsOneLine(const std::string& s) { return !s.empty() && s.find('\n') == s.size() - 1; }

// What a file or stream must hold. kAny leaves it unchecked.
enum class Image { kNone, kAny, kScenePng, kScenePpm, kPatternPng, kPatternPpm };

// Checks that bytes hold the image expected, pixel for pixel.
void ExpectImage(Image expected, const std::string& bytes, const char* what) {
  SCOPED_TRACE(what);
  if (expected == Image::kAny || expected == Image::kNone) return;
  const bool png = expected == Image::kScenePng || expected == Image::kPatternPng;
  const bool pattern = expected == Image::kPatternPng || expected == Image::kPatternPpm;
  static const std::vector<std::uint8_t> scene = ExpectedRgb(false);
  static const std::vector<std::uint8_t> test_pattern = ExpectedRgb(true);
  const auto rgb = png ? DecodePng(bytes) : DecodePpm(bytes);
  ASSERT_TRUE(rgb.has_value()) << "not a 512 x 512 " << (png ? "PNG" : "PPM");
  EXPECT_EQ("", FirstDifference(pattern ? test_pattern : scene, *rgb));
}

// Sets up more of the folder than Row::before does.
using Arrange = void (*)(const fs::path& work);

bool IsRoot() { return ::geteuid() == 0; }

// The user the permission rows run the tool as: nobody (and its group)
// when the tests run as root, else the tests' own user, unprivileged too.
struct User {
  uid_t uid;
  gid_t gid;
};
User Unprivileged() {
  if (!IsRoot()) return {::geteuid(), ::getegid()};
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr ? User{nobody->pw_uid, nobody->pw_gid} : User{65534, 65534};
}

// Gives path to the unprivileged user, as a file of the tool's own.
void GiveToCaller(const fs::path& path) {
  const User caller = Unprivileged();
  ASSERT_EQ(0, ::lchown(path.c_str(), caller.uid, caller.gid)) << std::strerror(errno);
}

// Sets or clears one of a file's or folder's flags, as chattr(1) does:
// FS_IMMUTABLE_FL (+i) or FS_APPEND_FL (+a). The row is skipped where the
// file system has none.
void SetFlag(const fs::path& path, int flag, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return;
  int flags = 0;
  int error = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    flags = on ? flags | flag : flags & ~flag;
    if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) error = errno;
  } else {
    error = errno;
  }
  ::close(fd);
  if (error != 0 && on) GTEST_SKIP() << "no such flag here (chattr): " << std::strerror(error);
}
void SetImmutable(const fs::path& path, bool on) { SetFlag(path, FS_IMMUTABLE_FL, on); }
void SetAppendOnly(const fs::path& path) { SetFlag(path, FS_APPEND_FL, true); }

// An access ACL that lets the unprivileged user read path but not write
// it, whatever its mode bits grant to others: the kernel's own xattr form
// (version 2, then tag, permissions and id, sorted by tag).
void DenyCallerWriteByAcl(const fs::path& path) {
  struct Entry {
    std::uint16_t tag, perm;
    std::uint32_t id;
  };
  constexpr std::uint32_t kAny = 0xFFFFFFFF;
  const Entry entries[] = {{0x01, 6, kAny},  // the owner: rw
                           {0x02, 4, Unprivileged().uid},  // the caller: r
                           {0x04, 6, kAny},  // the owning group: rw
                           {0x10, 6, kAny},  // the mask: rw
                           {0x20, 6, kAny}};  // others: rw
  std::string xattr(4, '\0');
  xattr[0] = 2;  // little-endian version 2
  xattr.append(reinterpret_cast<const char*>(entries), sizeof entries);
  if (::setxattr(path.c_str(), "system.posix_acl_access", xattr.data(), xattr.size(), 0) != 0) {
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  }
}

struct Row {
  const char* name = "";
  // Given: the folder, the target's contents, ...
  Arrange arrange = nullptr;
  const char* target = nullptr;  // the output to look at, relative to the folder
  const char* before = nullptr;  // written to target (through any link) first
  bool fifo = false;             // target is a named pipe with room for the image
  Arrange then = nullptr;        // run once target holds before: modes, owners, flags
  bool needs_root = false;       // the arranging makes other users' files: skipped if not root
  // ... when the tool runs with these arguments, limits and signals, as
  // the unprivileged user (in a folder of that user's) or as the tests'
  // own, ...
  std::vector<std::string> args = {};
  bool unprivileged = false;
  long file_size_limit = -1;
  int interrupt = 0;
  InterruptAt interrupt_at = InterruptAt::kFirstWrite;
  bool interrupt_ignored = false;
  Arrange meanwhile = nullptr;  // run at the moment of interrupt, in its place
  const char* stdout_path = nullptr;  // instead of a file of the test's
  bool stdout_fifo = false;           // stdout a named pipe the test reads
  const char* locale = "C.UTF-8";     // LC_ALL
  bool no_unnamed_files = false;      // O_TMPFILE refused, as some file systems do
  int time_limit = 60;                // seconds: a tool that would hang is ended
  // ... then it exits with this status and leaves this. An existing target
  // keeps its owner, group and mode, replaced or not.
  int status = 0;
  const char* err = "";      // how the one line on stderr starts; "": stderr empty
  Image out = Image::kNone;  // on stdout; kNone: out_text
  const char* out_text = "";
  // What target holds; kNone: what it held before, or it does not exist.
  Image image = Image::kNone;
  // Its type, through links; none stands for regular when it holds something
  // and not_found when not.
  fs::file_type kind = fs::file_type::none;
  bool target_is_link = false;
  std::set<std::string> entries = {};  // every path under the folder
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Each row gets a fresh folder, work/, in which the tool runs; its stdout and
// stderr go to files beside work/, so work/ holds only what the tool leaves.
class PeloraRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string root = (fs::temp_directory_path() / "pelora-render-test.XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(root.data()));
    root_ = root;
    work_ = root_ / "work";
    fs::create_directory(work_);
  }

  void TearDown() override {
    if (fifo_ >= 0) ::close(fifo_);
    if (IsRoot()) {  // an immutable file or an append-only folder would stay
      std::error_code ignored;  // links in a loop
      SetFlag(work_, FS_APPEND_FL, false);
      for (const auto& entry : fs::recursive_directory_iterator(work_)) {
        if (entry.is_regular_file(ignored) || entry.is_directory(ignored)) {
          SetFlag(entry.path(), FS_IMMUTABLE_FL | FS_APPEND_FL, false);
        }
      }
    }
    fs::remove_all(root_);
  }

  struct Result {
    ToolResult tool;
    std::string out;
    std::string err;
  };

  Result Run(const Row& row) {
    ToolRun run;
    run.args = row.args;
    run.dir = work_.string();
    run.out_path = row.stdout_path != nullptr ? row.stdout_path : (root_ / "stdout").string();
    run.err_path = (root_ / "stderr").string();
    run.file_size_limit = row.file_size_limit;
    run.interrupt = row.interrupt;
    run.interrupt_at = row.interrupt_at;
    run.interrupt_ignored = row.interrupt_ignored;
    if (row.meanwhile != nullptr) run.meanwhile = [&] { row.meanwhile(work_); };
    run.env = {std::string("LC_ALL=") + row.locale};
    run.no_unnamed_files = row.no_unnamed_files;
    run.time_limit_seconds = row.time_limit;
    int stdout_pipe = -1;
    if (row.stdout_fifo) {
      run.out_path = (root_ / "stdout-pipe").string();
      stdout_pipe = OpenFifo(run.out_path);
    }
    if (row.unprivileged && IsRoot()) {
      const User caller = Unprivileged();
      run.uid = caller.uid;
      run.gid = caller.gid;
      // The caller may enter the tests' folder, not list it, and finds there
      // a copy of the tool that anyone may run and a folder of their own:
      // the build tree may lie where no other user can reach it.
      fs::permissions(root_, fs::perms(0711));
      run.tool = (root_ / "pelora-render").string();
      fs::copy_file(PELORA_RENDER_TOOL, run.tool, fs::copy_options::overwrite_existing);
      fs::permissions(run.tool, fs::perms(0755));
      EXPECT_EQ(0, ::chown(work_.c_str(), caller.uid, caller.gid)) << std::strerror(errno);
    }
    Result result{RunTool(run), {}, ReadFile(run.err_path)};
    EXPECT_FALSE(result.tool.timed_out) << "the tool ran past its time limit";
    if (stdout_pipe >= 0) {
      result.out = Drain(stdout_pipe);
      ::close(stdout_pipe);
    } else if (row.stdout_path == nullptr) {
      result.out = ReadFile(run.out_path);
    }
    return result;
  }

  // Makes a named pipe (unless one is there) and returns its reading end,
  // with room for the whole image, so the tool can write it all and end; -1
  // on failure.
  static int OpenFifo(const fs::path& path) {
    if (!fs::is_fifo(fs::symlink_status(path))) {
      EXPECT_EQ(0, ::mkfifo(path.c_str(), 0644)) << std::strerror(errno);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    EXPECT_LE(0, fd) << std::strerror(errno);
    if (fd >= 0) {
      EXPECT_LE(1 << 20, ::fcntl(fd, F_SETPIPE_SZ, 1 << 20));
    }
    return fd;
  }

  void MakeFifo(const fs::path& path) { fifo_ = OpenFifo(path); }

  // What came through a pipe.
  static std::string Drain(int fd) {
    std::string data;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
      data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
  }
  std::string DrainFifo() const { return Drain(fifo_); }

  // Every path under work/, relative to it; links are listed, not followed.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work_)) {
      names.insert(entry.path().lexically_relative(work_).generic_string());
    }
    return names;
  }

  fs::path root_;
  fs::path work_;
  int fifo_ = -1;
};

class CommandLineTest : public PeloraRenderTest, public ::testing::WithParamInterface<Row> {};

// Owner, group and permission bits of a file, through links.
struct Metadata {
  uid_t uid;
  gid_t gid;
  mode_t mode;
  bool operator==(const Metadata&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Metadata& m) {
  return os << m.uid << ':' << m.gid << " mode 0" << std::oct << m.mode << std::dec;
}
std::optional<Metadata> MetadataOf(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return Metadata{st.st_uid, st.st_gid, st.st_mode & 07777};
}

TEST_P(CommandLineTest, StatusMessageTargetAndNothingLeftBehind) {
  const Row& row = GetParam();
  if (row.needs_root && !IsRoot()) GTEST_SKIP() << "makes other users' files: run as root";
  if (row.arrange != nullptr) row.arrange(work_);
  if (row.fifo) MakeFifo(work_ / row.target);
  if (row.before != nullptr) WriteFile(work_ / row.target, row.before);
  if (row.then != nullptr) row.then(work_);
  if (IsSkipped() || HasFatalFailure()) return;
  const std::optional<Metadata> before =
      row.target != nullptr ? MetadataOf(work_ / row.target) : std::nullopt;

  const Result r = Run(row);

  EXPECT_EQ(row.status, r.tool.status) << r.err;
  if (row.interrupt != 0) {
    EXPECT_TRUE(r.tool.interrupted) << "the tool never reached the moment of the signal";
    EXPECT_EQ(row.status > 128 ? row.status - 128 : 0, r.tool.signal);
  }
  if (before) {
    EXPECT_EQ(before, MetadataOf(work_ / row.target)) << "owner, group or mode changed";
  }
  if (*row.err == '\0') {
    EXPECT_EQ("", r.err);
  } else {
    EXPECT_TRUE(r.err.starts_with(row.err)) << r.err;
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  }
  if (row.out == Image::kNone) {
    EXPECT_EQ(row.out_text, r.out);
  } else {
    ExpectImage(row.out, r.out, "standard output");
  }

  if (row.fifo && row.status == 1) {
    EXPECT_EQ("", DrainFifo()) << "bytes were handed over through the named pipe";
  }
  if (row.target != nullptr) {
    const fs::path target = work_ / row.target;
    const bool holds_something = row.image != Image::kNone || row.before != nullptr;
    const fs::file_type kind = row.kind != fs::file_type::none ? row.kind
                               : holds_something               ? fs::file_type::regular
                                                               : fs::file_type::not_found;
    EXPECT_EQ(kind, fs::status(target).type());
    EXPECT_EQ(row.target_is_link, fs::is_symlink(fs::symlink_status(target)));
    if (holds_something) {  // a device may never end: read only a file or the pipe
      const std::string bytes = row.fifo ? DrainFifo() : ReadFile(target);
      if (row.image != Image::kNone) {
        ExpectImage(row.image, bytes, row.target);
      } else {
        EXPECT_EQ(row.before, bytes) << "the old contents were not kept";
      }
    }
  }
  EXPECT_EQ(row.entries, Entries());
}

constexpr const char* kOld = "the previous good image";
constexpr const char* kVersionLine = "pelora-render " PELORA_VERSION_TEXT "\n";
constexpr long kUlimit100 = 100 * 1024;  // "ulimit -f 100" counts blocks of 1 KiB
// The longest name a Linux file system takes: 255 bytes.
const std::string kLongestName = std::string(251, 'n') + ".png";

// A read-only file of the caller's own.
void CallersReadOnlyFile(const fs::path& work) {
  GiveToCaller(work / "out.png");
  fs::permissions(work / "out.png", fs::perms(0444));
}

// The folder a sticky one that everyone may write, as /tmp is.
void ShareFolder(const fs::path& work) { fs::permissions(work, fs::perms(01777)); }

// The folder shared, and the named pipe out.ppm made in it by another
// user: by a process of the unprivileged user's, as root runs the tests.
void AnotherUserMakesAPipe(const fs::path& work) {
  ShareFolder(work);
  const User other = Unprivileged();
  const pid_t pid = ::fork();
  ASSERT_LE(0, pid);
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(other.gid, other.gid, other.gid) != 0 ||
        ::setresuid(other.uid, other.uid, other.uid) != 0) {
      ::_exit(1);
    }
    ::_exit(::mkfifo("out.ppm", 0666) == 0 ? 0 : 2);
  }
  int status = 0;
  ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user made no pipe";
}

// A Unix socket bound at work/out.ppm.
void MakeSocket(const fs::path& work) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (work / "out.ppm").string();
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_LE(0, fd);
  EXPECT_EQ(0, ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  ::close(fd);
}

// The caller's out.png with an extended attribute only a privileged
// caller may set (security.*), which a replacement of theirs could not keep.
void CallersFileWithARootOnlyAttribute(const fs::path& work) {
  GiveToCaller(work / "out.png");
  if (::setxattr((work / "out.png").c_str(), "security.pelora", "1", 1, 0) != 0) {
    GTEST_SKIP() << "no security.* attributes here: " << std::strerror(errno);
  }
}

constexpr const char* kAnotherUsersPipe =
    "pelora-render: cannot write 'out.ppm': permission denied (a named pipe of another user's in "
    "a folder that everyone may write is not written to)\n";

// The rows are grouped by the status they expect.
// clang-format off
const Row kRows[] = {
    // The image, where it is asked for.
    {.name = "PngScene", .target = "out.png", .args = {"out.png"},
     .image = Image::kScenePng, .entries = {"out.png"}},
    {.name = "PpmScene", .target = "out.ppm", .args = {"out.ppm"},
     .image = Image::kScenePpm, .entries = {"out.ppm"}},
    {.name = "PngTestPattern", .target = "out.png", .args = {"--test-pattern", "out.png"},
     .image = Image::kPatternPng, .entries = {"out.png"}},
    {.name = "PpmTestPatternOptionAfterOutput", .target = "out.ppm",
     .args = {"out.ppm", "--test-pattern"}, .image = Image::kPatternPpm, .entries = {"out.ppm"}},
    {.name = "ExtensionInUpperCase", .target = "out.PNG", .args = {"out.PNG"},
     .image = Image::kScenePng, .entries = {"out.PNG"}},
    {.name = "ExtensionInMixedCase", .target = "out.Ppm", .args = {"out.Ppm"},
     .image = Image::kScenePpm, .entries = {"out.Ppm"}},
    {.name = "DoubleDashEndsTheOptions", .target = "-name.png", .args = {"--", "-name.png"},
     .image = Image::kScenePng, .entries = {"-name.png"}},
    {.name = "FormatOverridesTheExtension", .target = "out.png",
     .args = {"--format", "ppm", "out.png"}, .image = Image::kScenePpm, .entries = {"out.png"}},
    {.name = "FormatWithEqualsNeedsNoExtension", .target = "image",
     .args = {"--format=PNG", "image"}, .image = Image::kScenePng, .entries = {"image"}},
    {.name = "LastFormatCounts", .target = "out.ppm",
     .args = {"--format=ppm", "--format", "png", "out.ppm"}, .image = Image::kScenePng,
     .entries = {"out.ppm"}},
    {.name = "DashIsStandardOutputPpm", .args = {"--format", "ppm", "-"},
     .out = Image::kScenePpm},
    {.name = "DashIsStandardOutputPng", .args = {"--test-pattern", "--format=png", "-"},
     .out = Image::kPatternPng},
    {.name = "DashAfterDoubleDash", .args = {"--format=ppm", "--", "-"},
     .out = Image::kScenePpm},
    {.name = "Version", .args = {"--version"}, .out_text = kVersionLine},
    {.name = "VersionBeforeAnythingElse", .args = {"--version", "--no-such-option"},
     .out_text = kVersionLine},
    {.name = "ReplacesAnExistingFile", .target = "out.ppm", .before = kOld, .args = {"out.ppm"},
     .image = Image::kScenePpm, .entries = {"out.ppm"}},
    {.name = "WritesIntoTheNamedFolder",
     .arrange = [](const fs::path& work) { fs::create_directory(work / "images"); },
     .target = "images/out.png", .args = {"images/out.png"}, .image = Image::kScenePng,
     .entries = {"images", "images/out.png"}},
    {.name = "LinkedFileIsReplacedAndTheLinkStays",
     .arrange = [](const fs::path& work) { fs::create_symlink("target.ppm", work / "link.ppm"); },
     .target = "link.ppm", .before = kOld, .args = {"link.ppm"}, .image = Image::kScenePpm,
     .target_is_link = true, .entries = {"link.ppm", "target.ppm"}},
    {.name = "RelativeLinkIsReadFromItsOwnFolder",
     .arrange =
         [](const fs::path& work) {
           fs::create_directory(work / "images");
           fs::create_symlink("target.png", work / "images" / "link.png");
         },
     .target = "images/link.png", .before = kOld, .args = {"images/link.png"},
     .image = Image::kScenePng, .target_is_link = true,
     .entries = {"images", "images/link.png", "images/target.png"}},
    {.name = "AbsoluteLinkIntoAnotherFolder",
     .arrange =
         [](const fs::path& work) {
           fs::create_directory(work / "images");
           fs::create_symlink(work / "images" / "target.ppm", work / "link.ppm");
         },
     .target = "link.ppm", .args = {"link.ppm"}, .image = Image::kScenePpm,
     .target_is_link = true, .entries = {"images", "images/target.ppm", "link.ppm"}},
    {.name = "ChainOfLinks",
     .arrange =
         [](const fs::path& work) {
           fs::create_symlink("b.ppm", work / "a.ppm");
           fs::create_symlink("c.ppm", work / "b.ppm");
         },
     .target = "a.ppm", .before = kOld, .args = {"a.ppm"}, .image = Image::kScenePpm,
     .target_is_link = true, .entries = {"a.ppm", "b.ppm", "c.ppm"}},
    {.name = "DanglingLinkGetsItsFile",
     .arrange = [](const fs::path& work) { fs::create_symlink("new.ppm", work / "link.ppm"); },
     .target = "link.ppm", .args = {"link.ppm"}, .image = Image::kScenePpm,
     .target_is_link = true, .entries = {"link.ppm", "new.ppm"}},
    {.name = "NamedPipeIsWrittenAsItStands", .target = "out.ppm", .fifo = true,
     .args = {"out.ppm"}, .image = Image::kScenePpm, .kind = fs::file_type::fifo,
     .entries = {"out.ppm"}},
    {.name = "FolderOwnersNamedPipeInASharedFolder",
     .arrange =
         [](const fs::path& work) {
           GiveToCaller(work);
           AnotherUserMakesAPipe(work);
         },
     .target = "out.ppm", .fifo = true, .needs_root = true,
     .args = {"out.ppm"}, .image = Image::kScenePpm, .kind = fs::file_type::fifo,
     .entries = {"out.ppm"}},
    // Names that are the caller's standard output, a file or a pipe,
    // reached through /proc as the kernel reaches them.
    {.name = "DevStdoutIsStandardOutput", .args = {"--format", "ppm", "/dev/stdout"},
     .out = Image::kScenePpm},
    {.name = "ProcSelfFdOneIsTheStandardOutputPipe", .args = {"--format=png", "/proc/self/fd/1"},
     .stdout_fifo = true, .out = Image::kScenePng},
    {.name = "FolderThroughProcSelfCwd", .target = "out.png", .before = kOld,
     .args = {"/proc/self/cwd/out.png"}, .image = Image::kScenePng, .entries = {"out.png"}},
    // In an append-only folder (chattr +a) a new file can be made, as the
    // shell's ">" makes it, when it is written unnamed first.
    {.name = "NewFileInAnAppendOnlyFolder", .target = "out.png",
     .then = [](const fs::path& work) { SetAppendOnly(work); }, .needs_root = true,
     .args = {"out.png"}, .image = Image::kScenePng,
     .entries = {"out.png"}},
    {.name = "InterruptIgnoredAtStartStaysIgnored", .target = "out.ppm", .args = {"out.ppm"},
     .interrupt = SIGINT, .interrupt_ignored = true, .image = Image::kScenePpm,
     .entries = {"out.ppm"}},
    {.name = "LongestLegalName", .target = kLongestName.c_str(), .args = {kLongestName},
     .image = Image::kScenePng, .entries = {kLongestName}},
    {.name = "LongestLegalNameReplaced", .target = kLongestName.c_str(), .before = kOld,
     .args = {kLongestName}, .image = Image::kScenePng, .entries = {kLongestName}},
    {.name = "OtherRunsLeftOversStay",
     .arrange =
         [](const fs::path& work) {
           WriteFile(work / ".pelora-render-a1B2c3", "another run's");
           WriteFile(work / "out.png.x9Y8z7", "an older run's");
         },
     .target = "out.png", .args = {"out.png"}, .image = Image::kScenePng,
     .entries = {".pelora-render-a1B2c3", "out.png", "out.png.x9Y8z7"}},
    {.name = "RootKeepsTheUsersOwnerAndGroup", .target = "out.ppm", .before = kOld,
     .then =
         [](const fs::path& work) {
           GiveToCaller(work / "out.ppm");
           fs::permissions(work / "out.ppm", fs::perms(0640));
         },
     .needs_root = true, .args = {"out.ppm"}, .image = Image::kScenePpm, .entries = {"out.ppm"}},
    {.name = "RootKeepsTheOwnerThroughALink",
     .arrange = [](const fs::path& work) { fs::create_symlink("target.png", work / "link.png"); },
     .target = "link.png", .before = kOld,
     .then = [](const fs::path& work) { GiveToCaller(work / "target.png"); },
     .needs_root = true, .args = {"link.png"}, .image = Image::kScenePng, .target_is_link = true,
     .entries = {"link.png", "target.png"}},
    {.name = "CallerReplacesItsOwnFile", .target = "out.png", .before = kOld,
     .then = [](const fs::path& work) { GiveToCaller(work / "out.png"); },
     .args = {"out.png"}, .unprivileged = true, .image = Image::kScenePng, .entries = {"out.png"}},
    // Once the rename has begun, the file is written: the signal waits, and
    // the status says success.
    {.name = "TerminateOnceTheRenameHasBegun", .target = "out.png", .before = kOld,
     .args = {"out.png"}, .interrupt = SIGTERM, .interrupt_at = InterruptAt::kRename,
     .image = Image::kScenePng, .entries = {"out.png"}},

    // The image cannot be written: status 1, and what was there stays.
    {.name = "FileTooLarge", .target = "big.ppm", .args = {"big.ppm"},
     .file_size_limit = kUlimit100, .status = 1,
     .err = "pelora-render: cannot write 'big.ppm': file too large"},
    {.name = "FileTooLargeKeepsTheOldPpm", .target = "out.ppm", .before = kOld,
     .args = {"out.ppm"}, .file_size_limit = kUlimit100, .status = 1,
     .err = "pelora-render: cannot write 'out.ppm': file too large", .entries = {"out.ppm"}},
    {.name = "FileTooLargeKeepsTheOldPng", .target = "out.png", .before = kOld,
     .args = {"out.png"}, .file_size_limit = kUlimit100, .status = 1,
     .err = "pelora-render: cannot write 'out.png': file too large", .entries = {"out.png"}},
    {.name = "StandardOutputFull", .args = {"--format", "ppm", "-"}, .stdout_path = "/dev/full",
     .status = 1, .err = "pelora-render: cannot write to standard output: no space left on device"},
    {.name = "VersionToAFullStandardOutput", .args = {"--version"}, .stdout_path = "/dev/full",
     .status = 1, .err = "pelora-render: cannot write to standard output: no space left on device"},
    {.name = "MissingFolder", .target = "no-such-dir/out.png", .args = {"no-such-dir/out.png"},
     .status = 1,
     .err = "pelora-render: cannot write 'no-such-dir/out.png': no such file or directory"},
    {.name = "ParentIsAFile", .target = "file", .before = "a plain file",
     .args = {"file/out.ppm"}, .status = 1,
     .err = "pelora-render: cannot write 'file/out.ppm': not a directory", .entries = {"file"}},
    {.name = "OutputIsAFolder",
     .arrange =
[](const fs::path& work) { fs::create_directory(work / "out.png"); },
     .target = "out.png/inside", .before = "kept", .args = {"out.png"}, .status = 1,
     .err = "pelora-render: cannot write 'out.png': is a directory",
     .entries = {"out.png", "out.png/inside"}},
    {.name = "LinkToAFolder",
     .arrange =
         [](const fs::path& work) {
           fs::create_directory(work / "images");
           fs::create_directory_symlink("images", work / "link.png");
         },
     .args = {"link.png"}, .status = 1, .err = "pelora-render: cannot write 'link.png': is a directory",
     .entries = {"images", "link.png"}},
    {.name = "LinksInALoop",
     .arrange =
         [](const fs::path& work) {
           fs::create_symlink("b.ppm", work / "a.ppm");
           fs::create_symlink("a.ppm", work / "b.ppm");
         },
     .args = {"a.ppm"}, .status = 1,
     .err = "pelora-render: cannot write 'a.ppm': too many levels of symbolic links",
     .entries = {"a.ppm", "b.ppm"}},
    // A file the caller may not write, or could not keep as it is, stays.
    {.name = "CallersReadOnlyFile", .target = "out.png", .before = kOld,
     .then = CallersReadOnlyFile, .args = {"out.png"}, .unprivileged = true, .status = 1,
     .err = "pelora-render: cannot write 'out.png': permission denied\n", .entries = {"out.png"}},
    {.name = "LinkToTheCallersReadOnlyFile",
     .arrange = [](const fs::path& work) { fs::create_symlink("out.png", work / "link.png"); },
     .target = "out.png", .before = kOld, .then = CallersReadOnlyFile, .args = {"link.png"},
     .unprivileged = true, .status = 1,
     .err = "pelora-render: cannot write 'link.png': permission denied\n",
     .entries = {"link.png", "out.png"}},
    {.name = "AnotherUsersReadOnlyFile", .target = "out.png", .before = kOld,
     .then = [](const fs::path& work) { fs::permissions(work / "out.png", fs::perms(0444)); },
     .needs_root = true, .args = {"out.png"}, .unprivileged = true, .status = 1,
     .err = "pelora-render: cannot write 'out.png': permission denied\n", .entries = {"out.png"}},
    {.name = "AclWithoutWriteForTheCaller", .target = "out.png", .before = kOld,
     .then = [](const fs::path& work) { DenyCallerWriteByAcl(work / "out.png"); },
     .needs_root = true, .args = {"out.png"}, .unprivileged = true, .status = 1,
     .err = "pelora-render: cannot write 'out.png': permission denied\n", .entries = {"out.png"}},
    {.name = "ImmutableFileEvenToRoot", .target = "out.png", .before = kOld,
     .then = [](const fs::path& work) { SetImmutable(work / "out.png", true); },
     .needs_root = true, .args = {"out.png"}, .status = 1,
     .err = "pelora-render: cannot write 'out.png': permission denied\n", .entries = {"out.png"}},
    {.name = "AnotherUsersWritableFile", .target = "out.png", .before = kOld,
     .then = [](const fs::path& work) { fs::permissions(work / "out.png", fs::perms(0666)); },
     .needs_root = true, .args = {"out.png"}, .unprivileged = true, .status = 1,
     .err = "pelora-render: cannot write 'out.png': another user owns it, and a replacement "
            "would not keep that owner\n",
     .entries = {"out.png"}},
    {.name = "CallersFileInAGroupNotTheCallers", .target = "out.png", .before = kOld,
     .then =
         [](const fs::path& work) {
           ASSERT_EQ(0, ::chown((work / "out.png").c_str(), Unprivileged().uid, 0));
           fs::permissions(work / "out.png", fs::perms(0664));
         },
     .needs_root = true, .args = {"out.png"}, .unprivileged = true, .status = 1,
     .err = "pelora-render: cannot write 'out.png': its group is not one of yours, and a "
            "replacement would not keep that group\n",
     .entries = {"out.png"}},
    {.name = "CallersFileWithAnAttributeOnlyRootMaySet", .target = "out.png", .before = kOld,
     .then = CallersFileWithARootOnlyAttribute, .needs_root = true, .args = {"out.png"},
     .unprivileged = true, .status = 1,
     .err = "pelora-render: cannot write 'out.png': its extended attribute 'security.pelora' could "
            "not be given to the replacement (operation not permitted), so the file was left as "
            "it is\n",
     .entries = {"out.png"}},
    {.name = "AppendOnlyFileEvenToRoot", .target = "out.png", .before = kOld,
     .then = [](const fs::path& work) { SetFlag(work / "out.png", FS_APPEND_FL, true); },
     .needs_root = true, .args = {"out.png"}, .status = 1,
     .err = "pelora-render: cannot write 'out.png': permission denied\n", .entries = {"out.png"}},
    // No temporary file where none could be removed: found before anything
    // is made.
    {.name = "ReplacingInAnAppendOnlyFolder", .target = "out.png", .before = kOld,
     .then = [](const fs::path& work) { SetAppendOnly(work); }, .needs_root = true,
     .args = {"out.png"}, .status = 1,
     .err = "pelora-render: cannot write 'out.png': its folder is append-only (chattr +a), so no "
            "file in it can be replaced\n",
     .entries = {"out.png"}},
    {.name = "NewFileInAnAppendOnlyFolderWithoutUnnamedFiles", .target = "out.png",
     .then = [](const fs::path& work) { SetAppendOnly(work); }, .needs_root = true, .args = {"out.png"}, .no_unnamed_files = true, .status = 1,
     .err = "pelora-render: cannot write 'out.png': its folder is append-only (chattr +a), and the "
            "file system has no unnamed files: a temporary file there could never be removed\n"},
    // What is not a file is not waited on: another user's named pipe in a
    // shared folder is refused at once, with nothing handed over, whether
    // a program reads it or not; a pipe no program reads is one line.
    {.name = "AnotherUsersNamedPipeInASharedFolder", .arrange = AnotherUserMakesAPipe,
     .target = "out.ppm", .fifo = true, .needs_root = true, .args = {"out.ppm"},
     .time_limit = 10, .status = 1, .err = kAnotherUsersPipe, .kind = fs::file_type::fifo,
     .entries = {"out.ppm"}},
    {.name = "AnotherUsersNamedPipeNoOneReads", .arrange = AnotherUserMakesAPipe, .target = "out.ppm", .needs_root = true, .args = {"out.ppm"}, .time_limit = 10, .status = 1,
     .err = kAnotherUsersPipe, .kind = fs::file_type::fifo, .entries = {"out.ppm"}},
    {.name = "CallersNamedPipeNoOneReads",
     .arrange = [](const fs::path& work) { ASSERT_EQ(0, ::mkfifo((work / "out.ppm").c_str(), 0644)); },
     .target = "out.ppm", .args = {"out.ppm"}, .time_limit = 10, .status = 1,
     .err = "pelora-render: cannot write 'out.ppm': no program is reading from the named pipe\n",
     .kind = fs::file_type::fifo, .entries = {"out.ppm"}},
    {.name = "Socket", .arrange = MakeSocket, .target = "out.ppm", .args = {"out.ppm"},
     .status = 1,
     .err = "pelora-render: cannot write 'out.ppm': it is a socket, which cannot be written as a "
            "file\n",
     .kind = fs::file_type::socket, .entries = {"out.ppm"}},
    {.name = "DanglingLinkIntoAMissingFolder",
     .arrange =
         [](const fs::path& work) { fs::create_symlink("nowhere/out.png", work / "link.png"); },
     .target = "link.png", .args = {"link.png"}, .status = 1,
     .err = "pelora-render: cannot write 'link.png': no such file or directory",
     .target_is_link = true, .entries = {"link.png"}},

    // Names in messages: a control character or a byte that is not UTF-8
    // is shown as \xNN, so a name cannot drive the terminal; well-formed
    // UTF-8 is shown as it is.
    {.name = "NameWithBytesNotUtf8", .args = {"caf\xe9/out.png"}, .status = 1,
     .err = "pelora-render: cannot write 'caf\\xe9/out.png': no such file or directory\n"},
    {.name = "NameWithEscapeAndBell", .args = {"x\x1b[31mRED\x1b]0;title\x07.gif"}, .status = 2,
     .err = "pelora-render: cannot tell the format of 'x\\x1b[31mRED\\x1b]0;title\\x07.gif':"},
    {.name = "OptionWithANewline", .args = {"--fo\no", "a.png"}, .status = 2,
     .err = "pelora-render: unknown option '--fo\\x0ao'\n"},
    {.name = "FormatWithDelete", .args = {"--format", "p\x7fng", "out.png"}, .status = 2,
     .err = "pelora-render: unknown format 'p\\x7fng':"},
    {.name = "SecondOutputWithAC1Control", .args = {"a.png", "b\xc2\x9b" "31m.png"}, .status = 2,
     .err = "pelora-render: unexpected argument 'b\\xc2\\x9b31m.png'"},
    {.name = "NameWithASurrogateAndAnOverlongForm", .args = {"\xed\xa0\x80\xc0\xaf.bmp"},
     .status = 2,
     .err = "pelora-render: cannot tell the format of '\\xed\\xa0\\x80\\xc0\\xaf.bmp':"},
    {.name = "FormatEndingInAnUnfinishedCharacter", .args = {"--format=png\xe2\x82", "a.png"},
     .status = 2, .err = "pelora-render: unknown format 'png\\xe2\\x82':"},
    {.name = "Utf8NameAsItIs", .args = {"画像\xf0\x9f\x8e\xa8.bmp"}, .status = 2,
     .err = "pelora-render: cannot tell the format of '画像\xf0\x9f\x8e\xa8.bmp':"},
    // Nor can a name reorder the line after it, or break it in two.
    {.name = "NameWithARightToLeftOverride", .args = {"a\xe2\x80\xaegnp.bmp"}, .status = 2,
     .err = "pelora-render: cannot tell the format of 'a\\xe2\\x80\\xaegnp.bmp':"},
    {.name = "NameWithAnEmbeddingAndAPopFormatting", .args = {"\xe2\x80\xaa\xe2\x80\xacx.bmp"},
     .status = 2, .err = "pelora-render: cannot tell the format of '\\xe2\\x80\\xaa\\xe2\\x80\\xacx.bmp':"},
    {.name = "NameWithIsolates", .args = {"\xe2\x81\xa6x\xe2\x81\xa9.bmp"}, .status = 2,
     .err = "pelora-render: cannot tell the format of '\\xe2\\x81\\xa6x\\xe2\\x81\\xa9.bmp':"},
    {.name = "NameWithLineAndParagraphSeparators", .args = {"a\xe2\x80\xa8" "b\xe2\x80\xa9.bmp"},
     .status = 2,
     .err = "pelora-render: cannot tell the format of 'a\\xe2\\x80\\xa8" "b\\xe2\\x80\\xa9.bmp':"},
    {.name = "NameWithDirectionalMarks", .args = {"\xe2\x80\x8e" "a\xe2\x80\x8f" "b\xd8\x9c.bmp"},
     .status = 2,
     .err = "pelora-render: cannot tell the format of '\\xe2\\x80\\x8e" "a\\xe2\\x80\\x8f" "b\\xd8\\x9c.bmp':"},
    {.name = "NameBesideTheMarksAsItIs", .args = {"\xe2\x80\x8d\xe2\x80\x90\xd8\x9b\xd8\x9d.bmp"},
     .status = 2,
     .err = "pelora-render: cannot tell the format of '\xe2\x80\x8d\xe2\x80\x90\xd8\x9b\xd8\x9d.bmp':"},
    {.name = "NameBesideTheBidiControlsAsItIs", .args = {"\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5.bmp"},
     .status = 2, .err = "pelora-render: cannot tell the format of '\xe2\x80\xa7\xe2\x80\xaf\xe2\x81\xa5.bmp':"},
    // On a terminal that is not UTF-8 a byte from 0x80 to 0x9f is a C1
    // control, even inside a well-formed character (U+011B is 0xc4 0x9b,
    // CSI): every byte above 0x7f is shown escaped.
    {.name = "NonAsciiOnATerminalThatIsNotUtf8", .args = {"\xc4\x9b" "31m画.bmp"},
     .locale = "C", .status = 2,
     .err = "pelora-render: cannot tell the format of '\\xc4\\x9b31m\\xe7\\x94\\xbb.bmp':"},
    {.name = "NonAsciiInALocaleNotInstalled", .args = {"\xc4\x9b.bmp"}, .locale = "xx_NONE.UTF-8",
     .status = 2, .err = "pelora-render: cannot tell the format of '\\xc4\\x9b.bmp':"},
    {.name = "NonAsciiOnAUtf8Terminal", .args = {"\xc4\x9b.bmp"}, .status = 2,
     .err = "pelora-render: cannot tell the format of '\xc4\x9b.bmp':"},

    // A usage error: status 2, and nothing is written.
    {.name = "NoArguments", .status = 2, .err = "pelora-render: missing OUTPUT"},
    {.name = "TestPatternWithoutOutput", .args = {"--test-pattern"}, .status = 2,
     .err = "pelora-render: missing OUTPUT"},
    {.name = "DoubleDashWithoutOutput", .args = {"--"}, .status = 2,
     .err = "pelora-render: missing OUTPUT"},
    {.name = "TwoOutputs", .args = {"a.png", "b.png"}, .status = 2,
     .err = "pelora-render: unexpected argument 'b.png'"},
    {.name = "TwoOutputsAfterDoubleDash", .args = {"--", "a.png", "b.png"}, .status = 2,
     .err = "pelora-render: unexpected argument 'b.png'"},
    {.name = "UnknownOption", .args = {"--foo", "a.png"}, .status = 2,
     .err = "pelora-render: unknown option '--foo'"},
    {.name = "UnknownShortOption", .args = {"-x", "a.png"}, .status = 2,
     .err = "pelora-render: unknown option '-x'"},
    {.name = "UnknownExtension", .args = {"out.bmp"}, .status = 2,
     .err = "pelora-render: cannot tell the format of 'out.bmp'"},
    {.name = "NoExtension", .args = {"out"}, .status = 2,
     .err = "pelora-render: cannot tell the format of 'out'"},
    {.name = "OptionAfterDoubleDashIsOutput", .args = {"--", "--test-pattern"}, .status = 2,
     .err = "pelora-render: cannot tell the format of '--test-pattern'"},
    {.name = "DashWithoutFormat", .args = {"-"}, .status = 2,
     .err = "pelora-render: standard output needs --format"},
    {.name = "FormatWithoutValue", .args = {"out.png", "--format"}, .status = 2,
     .err = "pelora-render: option '--format' needs a value"},
    {.name = "UnknownFormat", .args = {"--format", "bmp", "out.png"}, .status = 2,
     .err = "pelora-render: unknown format 'bmp'"},
    {.name = "EmptyFormat", .args = {"--format=", "out.png"}, .status = 2,
     .err = "pelora-render: unknown format ''"},
    {.name = "EmptyOutput", .args = {""}, .status = 2, .err = "pelora-render: OUTPUT is empty"},

    // A signal while the image is written: the temporary file goes, and the
    // tool ends by the signal.
    {.name = "InterruptWhileWritingAFile", .target = "out.ppm", .args = {"out.ppm"},
     .interrupt = SIGINT, .status = 130},
    {.name = "TerminateWhileReplacingAFile", .target = "out.png", .before = kOld,
     .args = {"out.png"}, .interrupt = SIGTERM, .status = 143, .entries = {"out.png"}},
    {.name = "HangUpWhileWritingAFile", .target = "out.ppm", .args = {"out.ppm"},
     .interrupt = SIGHUP, .status = 129},
    {.name = "InterruptWhileWritingThroughALink",
     .arrange =
         [](const fs::path& work) {
           fs::create_directory(work / "images");
           fs::create_symlink("images/target.ppm", work / "link.ppm");
         },
     .target = "link.ppm", .before = kOld, .args = {"link.ppm"}, .interrupt = SIGINT,
     .status = 130, .target_is_link = true,
     .entries = {"images", "images/target.ppm", "link.ppm"}},
    // Written unnamed first, the image leaves nothing even when the process
    // is killed; without unnamed files, every signal but SIGKILL removes it.
    {.name = "KillWhileWritingANewFile", .target = "out.png", .args = {"out.png"},
     .interrupt = SIGKILL, .status = 137},
    {.name = "KillWhileReplacingAFile", .target = "out.png", .before = kOld, .args = {"out.png"},
     .interrupt = SIGKILL, .status = 137, .entries = {"out.png"}},
    {.name = "QuitWhileWritingWithoutUnnamedFiles", .target = "out.ppm", .args = {"out.ppm"},
     .interrupt = SIGQUIT, .no_unnamed_files = true, .status = 131},
    {.name = "UserSignalWhileReplacingWithoutUnnamedFiles", .target = "out.png", .before = kOld,
     .args = {"out.png"}, .interrupt = SIGUSR1, .no_unnamed_files = true, .status = 138,
     .entries = {"out.png"}},
    {.name = "AlarmWhileWritingWithoutUnnamedFiles", .target = "out.ppm", .args = {"out.ppm"},
     .interrupt = SIGALRM, .no_unnamed_files = true, .status = 142},
    {.name = "BrokenPipeWhileWritingWithoutUnnamedFiles", .target = "out.ppm", .args = {"out.ppm"},
     .interrupt = SIGPIPE, .no_unnamed_files = true, .status = 141},
    {.name = "InterruptWhileWritingStandardOutput", .args = {"--format", "ppm", "-"},
     .interrupt = SIGINT, .status = 130, .out = Image::kAny},
    {.name = "TerminateWhileWritingANamedPipe", .target = "out.ppm", .fifo = true,
     .args = {"out.ppm"}, .interrupt = SIGTERM, .status = 143, .kind = fs::file_type::fifo,
     .entries = {"out.ppm"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, CommandLineTest, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// The options that rows of the table use with success must be on --help.
TEST(HelpTest, ListsEveryOptionTheTableUses) {
  const std::set<std::string> listed = OptionsOf(HelpText());
  for (const Row& row : kRows) {
    if (row.status == 2) continue;
    for (const std::string& arg : row.args) {
      if (arg.size() < 2 || arg[0] != '-') continue;
      SCOPED_TRACE(row.name);
      EXPECT_TRUE(listed.contains(arg.substr(0, arg.find('=')))) << arg;
      if (arg == "--" || arg == "--version") break;  // the rest is OUTPUT, or not read
    }
  }
}

TEST(HelpTest, PrintsUsageAndExitsZero) {
  const std::string help = HelpText();
  EXPECT_TRUE(help.starts_with("Usage: pelora-render [OPTION]... OUTPUT\n")) << help;
  EXPECT_NE(std::string::npos, help.find("symbolic")) << "the help must say what a link gets";
}

TEST_F(PeloraRenderTest, NewFileGetsTheModeTheUmaskAllows) {
  const mode_t old_mask = ::umask(027);  // inherited by the tool
  const Result r = Run({.name = "", .args = {"out.ppm"}});
  ::umask(old_mask);

  ASSERT_EQ(0, r.tool.status) << r.err;
  EXPECT_EQ(fs::perms(0640), fs::status(work_ / "out.ppm").permissions() & fs::perms::mask);
}

TEST_F(PeloraRenderTest, ReplacedFileKeepsItsMode) {
  // Root may write a read-only file, as the shell's ">" would; anyone else
  // is refused (CallersReadOnlyFile in the table).
  std::vector<fs::perms> modes = {fs::perms(0600), fs::perms(0664)};
  if (IsRoot()) modes.push_back(fs::perms(0444));
  for (const fs::perms mode : modes) {
    SCOPED_TRACE(static_cast<int>(mode));
    WriteFile(work_ / "out.ppm", kOld);
    fs::permissions(work_ / "out.ppm", mode);

    const Result r = Run({.name = "", .args = {"out.ppm"}});
    ASSERT_EQ(0, r.tool.status) << r.err;
    EXPECT_EQ(mode, fs::status(work_ / "out.ppm").permissions() & fs::perms::mask);
    EXPECT_NE(kOld, ReadFile(work_ / "out.ppm"));
    fs::remove(work_ / "out.ppm");
  }
}

// A character device that is always full: a node of the test's own where it
// may make one, so that a tool that wrongly replaced it would do no harm,
// else the system's /dev/full itself. Either way the device stays.
TEST_F(PeloraRenderTest, DeviceFull) {
  fs::path device = work_ / "full";
  std::string output = "full";
  const bool own_node = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
  if (!own_node) {
    device = output = "/dev/full";
    if (fs::symlink_status(device).type() != fs::file_type::character) {
      GTEST_SKIP() << "no node may be made here, and there is no /dev/full";
    }
  }

  const Result r = Run({.name = "", .args = {"--format", "ppm", output}});

  EXPECT_EQ(1, r.tool.status) << r.err;
  EXPECT_EQ("pelora-render: cannot write '" + output + "': no space left on device\n", r.err);
  EXPECT_EQ(fs::file_type::character, fs::symlink_status(device).type());
  EXPECT_EQ(own_node ? std::set<std::string>{"full"} : std::set<std::string>{}, Entries());
}

// The name is looked up once; if it holds something else by the time the
// image is written (another program renamed a file over it, removed it, or
// made it), the tool refuses and leaves it as the other program left it.
constexpr const char* kTheirs = "another program's file";
TEST_F(PeloraRenderTest, NameChangedWhileWritingIsLeftAsItIs) {
  struct Case {
    const char* name;
    Arrange before;
    std::vector<std::string> args;
    Arrange meanwhile;
    const char* changed;  // the name the other program changed
    bool exists_after;    // holding kTheirs
    std::set<std::string> entries;
  };
  const Case cases[] = {
      {"ReplacedByAnotherFile", [](const fs::path& work) { WriteFile(work / "out.ppm", kOld); },
       {"out.ppm"},
       [](const fs::path& work) {
         WriteFile(work / "theirs", kTheirs);
         fs::rename(work / "theirs", work / "out.ppm");
       },
       "out.ppm", true, {"out.ppm"}},
      {"Removed", [](const fs::path& work) { WriteFile(work / "out.ppm", kOld); }, {"out.ppm"},
       [](const fs::path& work) { fs::remove(work / "out.ppm"); }, "out.ppm", false, {}},
      {"MadeWhereNoneWas", [](const fs::path&) {}, {"out.ppm"},
       [](const fs::path& work) { WriteFile(work / "out.ppm", kTheirs); }, "out.ppm", true,
       {"out.ppm"}},
      {"LinkedFileReplaced",
       [](const fs::path& work) {
         WriteFile(work / "target.ppm", kOld);
         fs::create_symlink("target.ppm", work / "link.ppm");
       },
       {"link.ppm"},
       [](const fs::path& work) {
         WriteFile(work / "theirs", kTheirs);
         fs::rename(work / "theirs", work / "target.ppm");
       },
       "target.ppm", true, {"link.ppm", "target.ppm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before(work_);
    const Result r = Run({.name = c.name, .args = c.args, .meanwhile = c.meanwhile});
    EXPECT_TRUE(r.tool.interrupted) << "the tool never wrote";
    EXPECT_EQ(1, r.tool.status);
    EXPECT_EQ("pelora-render: cannot write '" + c.args[0] +
                  "': it was changed, moved or removed while the image was being written, so it "
                  "was left as it is\n",
              r.err);
    EXPECT_EQ(c.exists_after, fs::exists(work_ / c.changed));
    if (c.exists_after) {
      EXPECT_TRUE(ReadFile(work_ / c.changed) == kTheirs) << "the other program's file was replaced";
    }
    EXPECT_EQ(c.entries, Entries()) << "a temporary file was left";
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
  }
}

// Where the file system has no unnamed files, SIGKILL leaves the temporary
// file: hidden, with a short name of its own that no image has, and a later
// run leaves it alone.
TEST_F(PeloraRenderTest, KilledRunWithoutUnnamedFilesLeavesAHiddenFileALaterRunLeavesAlone) {
  const Result killed =
      Run({.name = "", .args = {"out.png"}, .interrupt = SIGKILL, .no_unnamed_files = true});
  ASSERT_TRUE(killed.tool.interrupted);
  ASSERT_EQ(SIGKILL, killed.tool.signal);
  const std::set<std::string> left = Entries();
  ASSERT_EQ(1u, left.size());
  const std::string temp = *left.begin();
  EXPECT_TRUE(temp.starts_with(".pelora-render-")) << temp;
  EXPECT_EQ(std::string(".pelora-render-XXXXXX").size(), temp.size()) << temp;
  const std::string partial = ReadFile(work_ / temp);

  const Result later = Run({.name = "", .args = {"out.png"}});
  ASSERT_EQ(0, later.tool.status) << later.err;
  EXPECT_EQ((std::set<std::string>{temp, "out.png"}), Entries());
  EXPECT_EQ(partial, ReadFile(work_ / temp)) << "a later run changed another run's file";
  ExpectImage(Image::kScenePng, ReadFile(work_ / "out.png"), "out.png");
}

}  // namespace

namespace {

// What a shell command prints, or nothing when it fails.
std::optional<std::string> CommandOutput(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  return ::pclose(pipe) == 0 ? std::optional(out) : std::nullopt;
}

bool HaveAclAndAttributeTools() {
  return CommandOutput("command -v setfacl getfacl setfattr getfattr >/dev/null").has_value();
}
constexpr const char* kNoAclTools =
    "needs setfacl and getfacl (package acl), setfattr and getfattr (package attr)";

// A file's POSIX ACL and every extended attribute it has, with its value,
// as getfacl and getfattr read them.
std::string AclAndAttributes(const fs::path& path) {
  const std::string quoted = "'" + path.string() + "'";
  return CommandOutput("getfacl --absolute-names --numeric --omit-header -- " + quoted +
                       " && getfattr --absolute-names --dump --match=- --encoding=hex -- " +
                       quoted)
      .value_or("(getfacl or getfattr failed)");
}

}  // namespace

// A replacement keeps the old file's ACL and extended attributes, as they
// were set from outside (setfacl, setfattr), and gains none: not the
// folder's default ACL either.
TEST_F(PeloraRenderTest, ReplacedFileKeepsItsAclAndExtendedAttributes) {
  if (!HaveAclAndAttributeTools()) GTEST_SKIP() << kNoAclTools;
  struct Case {
    const char* name;
    const char* setup;  // shell commands on "$F", the file, and "$D", its folder
    bool needs_root;
    bool unprivileged;  // the tool runs as the unprivileged user, the file theirs
  };
  const Case cases[] = {
      {"AclWithANamedUserAndNoGroup",
       "setfacl -m u:nobody:rw-,g::---,o::--- \"$F\" && setfattr -n user.note -v kept \"$F\"",
       false, false},
      {"TrustedAndSecurityAttributes",
       "setfattr -n trusted.note -v 1 \"$F\" && setfattr -n security.note -v 2 \"$F\" && "
       "setfacl -m g:nogroup:r-- \"$F\"",
       true, false},
      {"NoAclInAFolderWithADefaultAcl", "setfacl -d -m u:nobody:rwx,g::rwx,o::rwx \"$D\"", false,
       false},
      {"CallersOwnFileWithAnAcl",
       "setfacl -m u:root:r--,o::--- \"$F\" && "
       "setfattr -n user.note -v theirs \"$F\"",
       true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_root && !IsRoot()) continue;
    const fs::path folder = work_ / c.name;
    fs::create_directory(folder);
    WriteFile(folder / "out.png", kOld);
    if (c.unprivileged && IsRoot()) {
      GiveToCaller(folder);
      GiveToCaller(folder / "out.png");
    }
    const std::string setup = "F='" + (folder / "out.png").string() + "' D='" + folder.string() +
                              "'; " + c.setup;
    if (!CommandOutput(setup)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": the file system takes no such ACL or attribute\n";
      continue;
    }
    const std::string before = AclAndAttributes(folder / "out.png");
    const std::optional<Metadata> metadata = MetadataOf(folder / "out.png");

    const Result r = Run({.name = c.name,
                          .args = {std::string(c.name) + "/out.png"},
                          .unprivileged = c.unprivileged});

    ASSERT_EQ(0, r.tool.status) << r.err;
    ExpectImage(Image::kScenePng, ReadFile(folder / "out.png"), "out.png");
    EXPECT_EQ(before, AclAndAttributes(folder / "out.png"));
    EXPECT_EQ(metadata, MetadataOf(folder / "out.png"));
  }
}

// A new file gets what the shell's ">" gives one in the same folder: the
// umask's mode, or the folder's default ACL, which the umask does not
// touch.
TEST_F(PeloraRenderTest, NewFileGetsWhatTheShellsRedirectionGives) {
  if (!HaveAclAndAttributeTools()) GTEST_SKIP() << kNoAclTools;
  struct Case {
    const char* name;
    mode_t umask;
    const char* setup;  // shell commands on "$D", the folder
  };
  const Case cases[] = {
      {"Umask022", 022, ":"},
      {"Umask077", 077, ":"},
      {"DefaultAclWithoutGroupOrOthers", 022, "setfacl -m d:u::rw-,d:g::---,d:o::--- \"$D\""},
      {"DefaultAclWithANamedUser", 077, "setfacl -m d:u::rw-,d:u:nobody:rw-,d:g::r--,d:o::r-- \"$D\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = work_ / c.name;
    fs::create_directory(folder);
    if (!CommandOutput("D='" + folder.string() + "'; " + c.setup)) {
      std::cout << "[ SKIPPED  ] " << c.name << ": the file system takes no default ACL\n";
      continue;
    }
    const mode_t old_mask = ::umask(c.umask);  // inherited by the shell and the tool
    const bool shell_wrote = CommandOutput(": > '" + (folder / "shell.png").string() + "'").has_value();
    const Result r = Run({.name = c.name, .args = {std::string(c.name) + "/out.png"}});
    ::umask(old_mask);

    ASSERT_TRUE(shell_wrote);
    ASSERT_EQ(0, r.tool.status) << r.err;
    struct stat shell {};
    struct stat tool {};
    ASSERT_EQ(0, ::stat((folder / "shell.png").c_str(), &shell));
    ASSERT_EQ(0, ::stat((folder / "out.png").c_str(), &tool));
    EXPECT_EQ(shell.st_mode, tool.st_mode);
    const auto acl = [](const fs::path& path) {
      return CommandOutput("getfacl --absolute-names --numeric --omit-header -- '" + path.string() + "'");
    };
    EXPECT_EQ(acl(folder / "shell.png"), acl(folder / "out.png"));
  }
}

// /proc/PID/fd/N of a deleted file is that file, as the kernel reaches
// it, not a new file named by the link's text ("gone.ppm (deleted)").
TEST_F(PeloraRenderTest, ProcFdOfADeletedFileIsThatFile) {
  const fs::path gone = work_ / "gone.ppm";
  const int fd = ::open(gone.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_LE(0, fd);
  ASSERT_EQ(static_cast<ssize_t>(std::strlen(kOld)), ::write(fd, kOld, std::strlen(kOld)));
  fs::remove(gone);
  const std::string name = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);

  const Result r = Run({.name = "", .args = {"--format=ppm", name}});

  EXPECT_EQ(0, r.tool.status) << r.err;
  std::string bytes(2 << 20, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  ::close(fd);
  ASSERT_LE(0, n);
  bytes.resize(static_cast<std::size_t>(n));
  ExpectImage(Image::kScenePpm, bytes, "the deleted file");
  EXPECT_EQ(std::set<std::string>{}, Entries()) << "a file was made by the link's text";
}

// /proc/PID/root of a process in another mount namespace leads into that
// namespace's tree (here a tmpfs of its own over a folder), not the
// caller's folder of the same path.
TEST_F(PeloraRenderTest, ProcPidRootIsTheOtherMountNamespacesTree) {
  if (!IsRoot()) GTEST_SKIP() << "another mount namespace needs root: run the tests as root";
  const fs::path inside = work_ / "ns";
  fs::create_directory(inside);
  int ready[2];
  int hold[2];
  ASSERT_EQ(0, ::pipe(ready));
  ASSERT_EQ(0, ::pipe(hold));
  const pid_t other = ::fork();
  ASSERT_LE(0, other);
  if (other == 0) {
    ::close(ready[0]);
    ::close(hold[1]);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int error = 0;
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("pelora-test", inside.c_str(), "tmpfs", 0, "size=8m") != 0) {
      error = errno;
    }
    (void)!::write(ready[1], &error, sizeof error);
    char byte;
    while (::read(hold[0], &byte, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  int error = -1;
  const bool told = ::read(ready[0], &error, sizeof error) == sizeof error;
  ::close(ready[0]);
  const std::string name = "/proc/" + std::to_string(other) + "/root" + (inside / "out.png").string();
  Result r;
  if (told && error == 0) r = Run({.name = "", .args = {name}});
  const std::string theirs = ReadFile(name);
  ::close(hold[1]);
  ::waitpid(other, nullptr, 0);
  if (!told || error != 0) GTEST_SKIP() << "no mount namespace of its own: " << std::strerror(error);

  EXPECT_EQ(0, r.tool.status) << r.err;
  ExpectImage(Image::kScenePng, theirs, "the other namespace's out.png");
  EXPECT_EQ(std::set<std::string>{"ns"}, Entries()) << "the caller's own folder was written";
}
