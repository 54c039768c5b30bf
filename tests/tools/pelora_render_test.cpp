// Runs the built pelora-render in a directory of its own and checks the
// files it leaves there against the renderer's own buffer.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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
#include "scene.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTool = PELORA_RENDER_TOOL;

struct Result {
  int status = -1;  // exit status; -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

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

bool IsOneLine(const std::string& s) {
  return !s.empty() && s.find('\n') == s.size() - 1;
}

// Each test gets a fresh directory, work/, in which the tool runs; its
// stdout and stderr go to files beside work/, so work/ holds only what the
// tool wrote there.
class PeloraRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string root = (fs::temp_directory_path() / "pelora-render-test.XXXXXX").string();
    ASSERT_NE(nullptr, ::mkdtemp(root.data()));
    root_ = root;
    work_ = root_ / "work";
    fs::create_directory(work_);
  }

  void TearDown() override { fs::remove_all(root_); }

  // Runs the tool in work_. A file_size_limit of 0 or more caps the size of
  // every file the tool writes, so that a write fails part-way.
  Result Run(const std::vector<std::string>& args, long file_size_limit = -1) const {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(kTool));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string out_path = (root_ / "stdout").string();
    const std::string err_path = (root_ / "stderr").string();
    const std::string work = work_.string();

    const pid_t pid = ::fork();
    if (pid == 0) {
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = ::open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
          ::dup2(err, 2) < 0 || ::chdir(work.c_str()) != 0) {
        ::_exit(126);
      }
      if (file_size_limit >= 0) {
        // Ignored, the signal lets write() fail with EFBIG instead of killing.
        ::signal(SIGXFSZ, SIG_IGN);
        const auto size = static_cast<rlim_t>(file_size_limit);
        const rlimit limit{size, size};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
      }
      ::execv(kTool, argv.data());
      ::_exit(127);
    }

    Result result;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return result;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = ReadFile(out_path);
    result.err = ReadFile(err_path);
    return result;
  }

  // The names in dir (work_ when not given).
  std::set<std::string> Entries(const fs::path& dir = {}) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.empty() ? work_ : dir)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  fs::path root_;
  fs::path work_;
};

enum class Format { kPpm, kPng };

struct OutputCase {
  const char* name;
  Format format;
  bool test_pattern;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class OutputTest : public PeloraRenderTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputTest, FileHoldsTheRenderersImage) {
  const OutputCase& c = GetParam();
  const std::string name = c.format == Format::kPpm ? "out.ppm" : "out.png";
  std::vector<std::string> args;
  if (c.test_pattern) args.push_back("--test-pattern");
  args.push_back(name);

  const Result r = Run(args);
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ("", r.err);
  EXPECT_EQ("", r.out);
  EXPECT_EQ(std::set<std::string>{name}, Entries()) << "a temporary was left behind";

  const std::string file = ReadFile(work_ / name);
  const auto rgb = c.format == Format::kPpm ? DecodePpm(file) : DecodePng(file);
  ASSERT_TRUE(rgb.has_value()) << "not a 512 x 512 image of that format";
  EXPECT_EQ("", FirstDifference(ExpectedRgb(c.test_pattern), *rgb));
}

INSTANTIATE_TEST_SUITE_P(Formats, OutputTest,
                         ::testing::Values(OutputCase{"PpmScene", Format::kPpm, false},
                                           OutputCase{"PpmTestPattern", Format::kPpm, true},
                                           OutputCase{"PngScene", Format::kPng, false},
                                           OutputCase{"PngTestPattern", Format::kPng, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeloraRenderTest, ReplacesAnExistingFile) {
  WriteFile(work_ / "out.ppm", "old contents");

  const Result r = Run({"out.ppm"});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(std::set<std::string>{"out.ppm"}, Entries());
  const auto rgb = DecodePpm(ReadFile(work_ / "out.ppm"));
  ASSERT_TRUE(rgb.has_value());
  EXPECT_EQ("", FirstDifference(ExpectedRgb(false), *rgb));
}

TEST_F(PeloraRenderTest, WritesIntoTheNamedDirectory) {
  fs::create_directory(work_ / "images");

  const Result r = Run({(work_ / "images" / "out.png").string()});
  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(std::set<std::string>{"images"}, Entries());
  EXPECT_EQ(std::set<std::string>{"out.png"}, Entries(work_ / "images"));
}

TEST_F(PeloraRenderTest, NewFileGetsTheModeTheUmaskAllows) {
  const mode_t old_mask = ::umask(022);  // inherited by the tool
  const Result r = Run({"out.ppm"});
  ::umask(old_mask);

  ASSERT_EQ(0, r.status) << r.err;
  EXPECT_EQ(fs::perms(0644), fs::status(work_ / "out.ppm").permissions() & fs::perms::mask);
}

TEST_F(PeloraRenderTest, HelpPrintsUsageAndExitsZero) {
  const Result r = Run({"--help"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(0u, r.out.rfind("Usage: pelora-render [--test-pattern] OUTPUT\n", 0)) << r.out;
  EXPECT_EQ("", r.err);
  EXPECT_TRUE(Entries().empty());
}

struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // part of the one line on stderr
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrorTest : public PeloraRenderTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(UsageErrorTest, ExitsTwoWithOneLineAndNoFile) {
  const UsageCase& c = GetParam();
  const Result r = Run(c.args);

  EXPECT_EQ(2, r.status);
  EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  EXPECT_EQ(0u, r.err.rfind("pelora-render: ", 0)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find(c.message)) << r.err;
  EXPECT_EQ("", r.out);
  EXPECT_TRUE(Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageErrorTest,
    ::testing::Values(
        UsageCase{"NoArguments", {}, "missing OUTPUT"},
        UsageCase{"TwoOutputs", {"a.png", "b.png"}, "'b.png'"},
        UsageCase{"UnknownOption", {"--foo", "a.png"}, "unknown option '--foo'"},
        UsageCase{"UnknownExtension", {"out.bmp"}, "'out.bmp'"},
        UsageCase{"NoExtension", {"out"}, "'out'"},
        UsageCase{"TestPatternWithoutOutput", {"--test-pattern"}, "missing OUTPUT"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnwritableCase {
  const char* name;
  const char* output;
};

void PrintTo(const UnwritableCase& c, std::ostream* os) { *os << c.name; }

class UnwritableTest : public PeloraRenderTest,
                       public ::testing::WithParamInterface<UnwritableCase> {};

// A regular file named "file" stands in the way of the paths through it.
TEST_P(UnwritableTest, ExitsOneAndLeavesNothingBehind) {
  WriteFile(work_ / "file", "a plain file");

  const Result r = Run({GetParam().output});
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  EXPECT_NE(std::string::npos, r.err.find(GetParam().output)) << r.err;
  EXPECT_EQ(std::set<std::string>{"file"}, Entries());
  EXPECT_EQ("a plain file", ReadFile(work_ / "file"));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnwritableTest,
    ::testing::Values(UnwritableCase{"MissingDirectory", "no-such-dir/out.png"},
                      UnwritableCase{"ParentIsAFile", "file/out.ppm"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PeloraRenderTest, OutputThatIsADirectoryIsLeftAlone) {
  fs::create_directory(work_ / "out.png");
  WriteFile(work_ / "out.png" / "inside", "kept");

  const Result r = Run({"out.png"});
  EXPECT_EQ(1, r.status);
  EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  EXPECT_EQ(std::set<std::string>{"out.png"}, Entries());
  EXPECT_EQ("kept", ReadFile(work_ / "out.png" / "inside"));
}

// The write itself fails part-way (the file size limit is far below the
// image's size): the old file must survive whole, and the partial
// temporary must go.
TEST_F(PeloraRenderTest, FailedWriteKeepsTheExistingFile) {
  for (const char* name : {"out.ppm", "out.png"}) {
    SCOPED_TRACE(name);
    WriteFile(work_ / name, "the previous good image");

    const Result r = Run({name}, 100);
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
    EXPECT_EQ("the previous good image", ReadFile(work_ / name));
    EXPECT_EQ(std::set<std::string>{name}, Entries());
    fs::remove(work_ / name);
  }
}

}  // namespace
