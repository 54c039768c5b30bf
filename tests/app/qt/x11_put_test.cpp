// CQtSurface::PutToX11Window against a real X server (an Xvfb of the test's
// own, on a display number it picks): areas larger than the server's
// largest request, with BIG-REQUESTS (16 MB on Xvfb) and without it
// (256 KB), reach the window whole, pixel for pixel, and the connection
// stays up. One PutImage for a whole 4000 x 3000 area is 48 MB: a surface
// that sent it so would break the connection (xcb's error 4).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QRegion>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qt_surface.h"

extern char** environ;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

// An Xvfb with a kWidth x kHeight screen, ended with the object.
class CXvfb {
 public:
  explicit CXvfb(bool bigRequests) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    char screen[32];
    std::snprintf(screen, sizeof screen, "%dx%dx24", kWidth, kHeight);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", screen};
    if (!bigRequests) args.insert(args.end(), {"-extension", "BIG-REQUESTS"});
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&m_pid, "Xvfb", nullptr, nullptr, argv.data(), environ) != 0) m_pid = 0;
    close(fds[1]);
    // The server writes its display number once it takes clients.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (m_pid && poll(&ready, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) m_display.append(1, ':').append(number);
  }
  ~CXvfb() {
    if (m_pid) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  CXvfb(const CXvfb&) = delete;
  CXvfb& operator=(const CXvfb&) = delete;

  const std::string& Display() const { return m_display; }

 private:
  pid_t m_pid = 0;
  std::string m_display;
};

// Every pixel its own colour, so that a row or column out of place shows.
std::uint32_t Pattern(int x, int y) {
  return 0xFF000000u | static_cast<std::uint32_t>(x & 0xFFF) << 12 | static_cast<std::uint32_t>(y & 0xFFF);
}

TEST(X11Put, AreasPastTheLargestRequestArriveWhole) {
  struct Row {
    const char* name;
    bool bigRequests;
    QRegion area;
  };
  const QRect all(0, 0, kWidth, kHeight);
  const Row rows[] = {
      {"the whole surface, with BIG-REQUESTS", true, all},
      {"the whole surface, without BIG-REQUESTS", false, all},
      // What is left of a window maximised before the widget has its new
      // size: all but the old size's top left.
      {"an edge round the old size", true, QRegion(all) - QRect(0, 0, 571, 444)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CXvfb server(row.bigRequests);
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    xcb_connection_t* connection = xcb_connect(server.Display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(connection, window);

    CQtSurface surface;
    ASSERT_TRUE(surface.Resize(QSize(kWidth, kHeight), 0));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) surface.Dc()->Row(y)[x] = Pattern(x, y);
    }
    surface.PutToX11Window(connection, window, row.area);

    // Read back in bands of rows, each reply well within any limit.
    int wrong = 0;
    char first[32] = "";
    for (int top = 0; top < kHeight; top += 64) {
      const int rows64 = std::min(64, kHeight - top);
      xcb_get_image_reply_t* image = xcb_get_image_reply(
          connection,
          xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, static_cast<std::int16_t>(top), kWidth,
                        static_cast<std::uint16_t>(rows64), ~0u),
          nullptr);
      ASSERT_NE(image, nullptr) << "the connection broke: error " << xcb_connection_has_error(connection);
      const auto* words = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
      for (int y = top; y < top + rows64; ++y) {
        for (int x = 0; x < kWidth; ++x) {
          if (!row.area.contains(QPoint(x, y))) continue;
          const std::uint32_t got = words[(y - top) * kWidth + x] & 0xFFFFFFu;
          if (got != (Pattern(x, y) & 0xFFFFFFu) && wrong++ == 0) {
            std::snprintf(first, sizeof first, "(%d, %d)", x, y);
          }
        }
      }
      std::free(image);
    }
    EXPECT_EQ(wrong, 0) << "first at " << first;
    EXPECT_EQ(xcb_connection_has_error(connection), 0);
    xcb_disconnect(connection);
  }
}

}  // namespace
