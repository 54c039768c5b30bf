// Runs the built pelora-render in a folder of its own, one row of a table at
// a time, and checks what it leaves behind: the status and the message, the
// target's bytes (against the renderer's own buffer) or its absence, and
// that nothing else, no temporary file above all, is left in the folder.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <cstdint>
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

// A character device that is always full: a node of its own when the tests
// may make one, so that a tool that wrongly replaced it would do no harm,
// else a link to /dev/full.
void MakeFullDevice(const fs::path& work) {
  if (::mknod((work / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    fs::create_symlink("/dev/full", work / "full");
  }
}

struct Row {
  const char* name = "";
  // Given: the folder, the target's contents, ...
  Arrange arrange = nullptr;
  const char* target = nullptr;  // the output to look at, relative to the folder
  const char* before = nullptr;  // written to target (through any link) first
  bool fifo = false;             // target is a named pipe with room for the image
  // ... when the tool runs with these arguments, limits and signals, ...
  std::vector<std::string> args = {};
  long file_size_limit = -1;
  int interrupt = 0;
  bool interrupt_ignored = false;
  const char* stdout_path = nullptr;  // instead of a file of the test's
  // ... then it exits with this status and leaves this.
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
    run.interrupt_ignored = row.interrupt_ignored;
    Result result{RunTool(run), {}, ReadFile(run.err_path)};
    if (row.stdout_path == nullptr) result.out = ReadFile(run.out_path);
    return result;
  }

  // Makes a named pipe whose reading end the test holds, with room for the
  // whole image, so the tool can write it all and end.
  void MakeFifo(const fs::path& path) {
    ASSERT_EQ(0, ::mkfifo(path.c_str(), 0644));
    fifo_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_LE(0, fifo_);
    ASSERT_LE(1 << 20, ::fcntl(fifo_, F_SETPIPE_SZ, 1 << 20));
  }

  // What came through the pipe.
  std::string DrainFifo() const {
    std::string data;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fifo_, buffer, sizeof buffer)) > 0;) {
      data.append(buffer, static_cast<std::size_t>(n));
    }
    return data;
  }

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

TEST_P(CommandLineTest, StatusMessageTargetAndNothingLeftBehind) {
  const Row& row = GetParam();
  if (row.arrange != nullptr) row.arrange(work_);
  if (row.fifo) MakeFifo(work_ / row.target);
  if (row.before != nullptr) WriteFile(work_ / row.target, row.before);

  const Result r = Run(row);

  EXPECT_EQ(row.status, r.tool.status) << r.err;
  if (row.interrupt != 0) {
    EXPECT_TRUE(r.tool.interrupted) << "the tool never wrote its output";
    EXPECT_EQ(row.interrupt_ignored ? 0 : row.interrupt, r.tool.signal);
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
    {.name = "InterruptIgnoredAtStartStaysIgnored", .target = "out.ppm", .args = {"out.ppm"},
     .interrupt = SIGINT, .interrupt_ignored = true, .image = Image::kScenePpm,
     .entries = {"out.ppm"}},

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
    {.name = "DeviceFull", .arrange = MakeFullDevice, .target = "full",
     .args = {"--format", "ppm", "full"}, .status = 1,
     .err = "pelora-render: cannot write 'full': no space left on device",
     .kind = fs::file_type::character, .entries = {"full"}},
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
    {.name = "DanglingLinkIntoAMissingFolder",
     .arrange =
         [](const fs::path& work) { fs::create_symlink("nowhere/out.png", work / "link.png"); },
     .target = "link.png", .args = {"link.png"}, .status = 1,
     .err = "pelora-render: cannot write 'link.png': no such file or directory",
     .target_is_link = true, .entries = {"link.png"}},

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
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0664), fs::perms(0444)}) {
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

}  // namespace
