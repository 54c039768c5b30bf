// pelora-render: renders the scene (or the test pattern) and writes the
// 512 x 512 image to a PNG or binary PPM file.
//
// Exit status: 0 on success, 1 when the file cannot be written, 2 for a
// usage error. The file at OUTPUT is replaced whole or not at all.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "frame_buffer.h"
#include "scene.h"

namespace {

constexpr const char* kUsage =
    "Usage: pelora-render [--test-pattern] OUTPUT\n"
    "Renders the scene and writes the 512 x 512 image to OUTPUT.\n"
    "\n"
    "  OUTPUT          a file ending in .png (PNG) or .ppm (binary PPM)\n"
    "  --test-pattern  write the start-up test pattern instead of the scene\n"
    "  --help          show this help and exit\n"
    "\n"
    "Exit status: 0 on success, 1 if OUTPUT cannot be written, 2 for a usage error.\n";

constexpr int kExitWriteError = 1;
constexpr int kExitUsage = 2;

enum class Format { kPng, kPpm };

struct Options {
  bool help = false;
  bool test_pattern = false;
  std::string output;
  Format format = Format::kPng;
};

// Prints "pelora-render: MESSAGE" on stderr and returns status.
int Fail(int status, const std::string& message) {
  std::fprintf(stderr, "pelora-render: %s\n", message.c_str());
  return status;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Fills *options from the command line; returns an error message, empty on
// success.
std::string ParseArguments(int argc, char** argv, Options* options) {
  bool have_output = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options->help = true;
      return {};
    }
    if (arg == "--test-pattern") {
      options->test_pattern = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option '" + std::string(arg) + "'";
    } else if (have_output) {
      return "unexpected argument '" + std::string(arg) + "' (only one OUTPUT is taken)";
    } else {
      options->output = arg;
      have_output = true;
    }
  }
  if (!have_output) return "missing OUTPUT (see pelora-render --help)";

  if (EndsWith(options->output, ".png")) {
    options->format = Format::kPng;
  } else if (EndsWith(options->output, ".ppm")) {
    options->format = Format::kPpm;
  } else {
    return "cannot tell the format of '" + options->output + "': the name must end in .png or .ppm";
  }
  return {};
}

// Bytes 0..2 of every pixel of g_image, row 0 first.
QByteArray EncodePpm() {
  QByteArray data = QByteArray("P6\n") + QByteArray::number(IMAGE_SIZE) + ' ' +
                    QByteArray::number(IMAGE_SIZE) + "\n255\n";
  data.reserve(data.size() + IMAGE_SIZE * IMAGE_SIZE * 3);
  for (std::size_t i = 0; i < IMAGE_BYTES; i += PIXEL_BYTES) {
    data.append(reinterpret_cast<const char*>(&g_image[i]), 3);
  }
  return data;
}

// Empty when Qt cannot encode the image.
QByteArray EncodePng() {
  QImage image(IMAGE_SIZE, IMAGE_SIZE, QImage::Format_RGB888);
  for (int row = 0; row < IMAGE_SIZE; ++row) {
    uchar* line = image.scanLine(row);
    for (int col = 0; col < IMAGE_SIZE; ++col) {
      std::memcpy(line + col * 3, &g_image[(row * IMAGE_SIZE + col) * PIXEL_BYTES], 3);
    }
  }
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) return {};
  return data;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {  // no progress and no reason given
      errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes data to a new file beside path, then renames it over path, so that
// path holds either its old contents or all of data. Returns an error
// message, empty on success.
std::string ReplaceFile(const std::string& path, const QByteArray& data) {
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return std::strerror(errno);

  // mkstemp() makes the file private; give it the mode a new file gets.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0 &&
            WriteAll(fd, data.constData(), static_cast<std::size_t>(data.size())) &&
            ::fsync(fd) == 0;
  int error = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (ok) return {};
  ::unlink(temp.c_str());
  return std::strerror(error);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  const std::string usage_error = ParseArguments(argc, argv, &options);
  if (!usage_error.empty()) return Fail(kExitUsage, usage_error);
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }

  InitScene();
  if (!options.test_pattern) RenderImage();

  const QByteArray data = options.format == Format::kPng ? EncodePng() : EncodePpm();
  if (data.isEmpty()) return Fail(kExitWriteError, "cannot encode the image as PNG");

  const std::string write_error = ReplaceFile(options.output, data);
  if (!write_error.empty()) {
    return Fail(kExitWriteError, "cannot write '" + options.output + "': " + write_error);
  }
  return 0;
}
