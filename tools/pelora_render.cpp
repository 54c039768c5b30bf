// pelora-render: renders the scene (or the test pattern) and writes the
// 512 x 512 image as PNG or binary PPM to a file or to standard output.
// Its rules are written once, in docs/man/pelora-render.1; the usage text
// below sums them up, and a test holds its options to the page's.

#include <cctype>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "frame_buffer.h"
#include "output_file.h"
#include "png_writer.h"
#include "scene.h"
#include "shown_text.h"
#include "version.h"

namespace {

constexpr std::string_view kUsage =
    "Usage: pelora-render [OPTION]... OUTPUT\n"
    "Renders the scene and writes the 512 x 512 image to OUTPUT: a file whose\n"
    "name ends in .png or .ppm (in any case), or - for standard output.\n"
    "\n"
    "  --format=FORMAT  write FORMAT, png or ppm, whatever the name of OUTPUT;\n"
    "                   required when OUTPUT is -. Also: --format FORMAT\n"
    "  --test-pattern   write the start-up test pattern instead of the scene\n"
    "  -h, --help       show this help and exit\n"
    "  --version        show the version and exit\n"
    "  --               end of the options: the next argument is OUTPUT, even\n"
    "                   if it begins with -\n"
    "\n"
    "A file is replaced whole or not at all: the image goes into a file with\n"
    "no name beside it, named only as it is renamed over OUTPUT, or where the\n"
    "file system has none, a hidden temporary file (.pelora-render-XXXXXX)\n"
    "that is removed on any failure and any signal that can be caught. A\n"
    "replaced file keeps its permissions, owner, group, ACL and extended\n"
    "attributes; a file the caller may not write, or that a replacement could\n"
    "not keep so, is refused and stays as it is. If OUTPUT is a symbolic link,\n"
    "the file it points to is replaced and the link stays. A device or named\n"
    "pipe (/dev/null, a FIFO) is written as it stands, unless it is another\n"
    "user's in a shared sticky folder; a pipe no one reads is refused.\n"
    "\n"
    "Exit status: 0 on success, 1 if OUTPUT cannot be written, 2 for a usage\n"
    "error. A signal ends the program by that signal (status 130 for SIGINT,\n"
    "143 for SIGTERM, 129 for SIGHUP in a shell), unless it comes once the\n"
    "file is being renamed into place: the program then ends with status 0.\n";

// The pieces are joined as adjacent literals, so PELORA_VERSION_TEXT must itself be a string
// literal.
constexpr std::string_view kVersion = "pelora-render " PELORA_VERSION_TEXT "\n";

// Both values are promised to callers in kUsage, so a change here needs one there.
constexpr int kExitWriteError = 1;
constexpr int kExitUsage = 2;

enum class Format { kPng, kPpm };
enum class Action { kRender, kHelp, kVersion };

// For kHelp and kVersion the other fields may be unset or half filled. For kRender, a successful
// ParseArguments has always set output and overwritten the default format.
struct Options {
  Action action = Action::kRender;
  bool test_pattern = false;
  std::string output;  // "-" for standard output
  Format format = Format::kPng;
};

// Prints "pelora-render: MESSAGE" on stderr and returns status.
int Fail(int status, const std::string& message) {
  PrintError("pelora-render: " + message);
  return status;
}

// A name from the command line, quoted, as a message shows it: a control
// character or a byte that is not UTF-8 is written \xNN, so that no name
// can recolour or retitle the terminal, or break the message's line.
std::string Quoted(std::string_view name) {
  std::string quoted = "'";
  quoted += ShownText(name);
  quoted += '\'';
  return quoted;
}

std::string Lower(std::string_view s) {
  std::string lower(s);
  // std::tolower is undefined for negative values other than EOF, and a char above 0x7F may be
  // negative; the cast keeps UTF-8 bytes in range.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Serves both --format and the file extension, so the two accept the same names. The whole name
// must match: "PNG" gives kPng, "jpeg" and "" give nothing.
std::optional<Format> FormatNamed(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "png") return Format::kPng;
  if (lower == "ppm") return Format::kPpm;
  return std::nullopt;
}

// The format an output name asks for by its extension, in any case.
std::optional<Format> FormatOfName(std::string_view name) {
  // The last dot counts: "a.b.PNG" yields "PNG". With "dir.png/out" the rest is "png/out", which
  // matches no format, so a dot in a folder name does no harm.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  return FormatNamed(name.substr(dot + 1));
}

// Fills *options from the command line; returns an error message, empty on
// success. --help and --version end the parsing where they stand.
std::string ParseArguments(const std::vector<std::string>& args, Options* options) {
  std::optional<Format> format;
  bool have_output = false;
  bool options_ended = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!options_ended && arg.size() > 1 && arg[0] == '-') {
      std::optional<std::string_view> format_name;
      if (arg == "--") {
        options_ended = true;
      } else if (arg == "--help" || arg == "-h") {
        options->action = Action::kHelp;
        return {};
      } else if (arg == "--version") {
        options->action = Action::kVersion;
        return {};
      } else if (arg == "--test-pattern") {
        options->test_pattern = true;
      } else if (arg == "--format") {
        if (i + 1 == args.size()) return "option '--format' needs a value: png or ppm";
        format_name = args[++i];
      } else if (arg.starts_with("--format=")) {
        format_name = arg.substr(arg.find('=') + 1);
      } else {
        return "unknown option " + Quoted(arg);
      }
      if (format_name) {
        format = FormatNamed(*format_name);
        if (!format) return "unknown format " + Quoted(*format_name) + ": use png or ppm";
      }
    } else if (have_output) {
      return "unexpected argument " + Quoted(arg) + " (only one OUTPUT is taken)";
    } else if (arg.empty()) {
      return "OUTPUT is empty: give a file name, or - for standard output";
    } else {
      options->output = arg;
      have_output = true;
    }
  }
  if (!have_output) return "missing OUTPUT (see pelora-render --help)";

  if (!format && options->output == "-") {
    return "standard output needs --format png or --format ppm";
  }
  if (!format) format = FormatOfName(options->output);
  if (!format) {
    return "cannot tell the format of " + Quoted(options->output) +
           ": the name must end in .png or .ppm, or give --format";
  }
  options->format = *format;
  return {};
}

// Bytes 0..2 of every pixel of g_image, row 0 first.
std::vector<std::uint8_t> FrameBufferRgb() {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(std::size_t{IMAGE_SIZE} * IMAGE_SIZE * 3);
  // Steps by whole pixels but copies three bytes, dropping whatever else a pixel holds. Both
  // encoders rely on this tight packing, with no padding between pixels or rows.
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) {
    rgb.insert(rgb.end(), &g_image[i], &g_image[i] + 3);
  }
  return rgb;
}

// A binary PPM: the "P6" header with the size and the maximum value, then
// the pixels as they are.
std::vector<std::uint8_t> EncodePpm(std::span<const std::uint8_t> rgb, int width, int height) {
  // For 512 x 512 this is "P6\n512 512\n255\n", 15 bytes. The pixels must start right after the
  // last newline; any extra byte would shift every colour. The size of rgb is not checked against
  // width and height.
  const std::string header =
      "P6\n" + std::to_string(width) + ' ' + std::to_string(height) + "\n255\n";
  std::vector<std::uint8_t> ppm(header.begin(), header.end());
  ppm.insert(ppm.end(), rgb.begin(), rgb.end());
  return ppm;
}

// Writes text to standard output; returns the exit status.
int Print(std::string_view text) {
  // The length is passed explicitly, so the text needs no terminating null.
  const std::string error = WriteStandardOutput(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  if (!error.empty()) return Fail(kExitWriteError, "cannot write to standard output: " + error);
  return 0;
}

}  // namespace

int OutOfMemory() {
  PrintError("pelora-render: out of memory");
  return kExitWriteError;
}

int PeloraRender(const std::vector<std::string>& args) {
  InstallOutputSignalHandling();

  Options options;
  const std::string usage_error = ParseArguments(args, &options);
  if (!usage_error.empty()) return Fail(kExitUsage, usage_error);
  if (options.action == Action::kHelp) return Print(kUsage);
  if (options.action == Action::kVersion) return Print(kVersion);

  InitScene();
  if (!options.test_pattern) RenderImage();
  const std::vector<std::uint8_t> rgb = FrameBufferRgb();
  const std::vector<std::uint8_t> file = options.format == Format::kPng
                                             ? EncodePng(rgb, IMAGE_SIZE, IMAGE_SIZE)
                                             : EncodePpm(rgb, IMAGE_SIZE, IMAGE_SIZE);

  if (options.output == "-") {
    const std::string error = WriteStandardOutput(file);
    if (!error.empty()) return Fail(kExitWriteError, "cannot write to standard output: " + error);
  } else {
    const std::string error = WriteOutputFile(options.output, file);
    if (!error.empty()) {
      return Fail(kExitWriteError, "cannot write " + Quoted(options.output) + ": " + error);
    }
  }
  return 0;
}
