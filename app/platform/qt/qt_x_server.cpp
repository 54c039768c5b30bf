#include "qt_x_server.h"

#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "shown_text.h"

namespace {

// One connection attempt, shared by the thread that makes it and the
// caller, which may stop waiting for it.
struct Attempt {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  int error = 0;      // xcb_connection_has_error()'s answer
  int errnoValue = 0;  // errno as xcb_connect left it, for a failed connect
};

// Connects in a thread of its own, which is left to itself when the server
// does not answer in time (the program then ends). Returns false then.
bool TryConnect(const std::string& display, const std::shared_ptr<Attempt>& attempt) {
  std::thread([display, attempt] {
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
    const int errnoValue = errno;
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    const std::lock_guard lock(attempt->mutex);
    attempt->error = error;
    attempt->errnoValue = errnoValue;
    attempt->done = true;
    attempt->finished.notify_one();
  }).detach();
  std::unique_lock lock(attempt->mutex);
  return attempt->finished.wait_for(lock, std::chrono::seconds(kXServerAnswerSeconds), [&] { return attempt->done; });
}

// What libxcb writes to standard error while fn runs (the reason a server
// gave for refusing the client) is caught in a pipe and returned, and
// standard error put back. Returns false with errno set when no pipe could
// be made.
template <typename Fn>
bool CatchingStandardError(Fn fn, std::string* said) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  std::fflush(stderr);
  const int saved = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
  if (saved < 0) {
    const int error = errno;
    ::close(ends[0]);
    ::close(ends[1]);
    errno = error;
    return false;
  }
  ::dup2(ends[1], STDERR_FILENO);
  ::close(ends[1]);
  fn();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  char text[512];
  const ssize_t n = ::read(ends[0], text, sizeof text);
  ::close(ends[0]);
  if (n > 0) *said = std::string(text, static_cast<std::size_t>(n));
  return true;
}

QString OutOfDescriptors() { return QStringLiteral("out of file descriptors"); }

// The server's reason, as one line of shown text.
QString Reason(std::string said) {
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
  return QString::fromStdString(ShownText(said));
}

}  // namespace

XServerCheck CheckXServer(const QString& display) {
  const QString at = QStringLiteral("DISPLAY=") + QString::fromStdString(ShownText(display.toStdString()));
  const auto attempt = std::make_shared<Attempt>();
  bool answered = false;
  std::string said;
  if (!CatchingStandardError([&] { answered = TryConnect(display.toStdString(), attempt); }, &said)) {
    return {errno == EMFILE || errno == ENFILE
                ? OutOfDescriptors()
                : QStringLiteral("cannot connect to the X server: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
  }
  if (!answered) {
    return {QStringLiteral("the X server at %1 took the connection but does not answer (nothing in %2 s)")
                .arg(at)
                .arg(kXServerAnswerSeconds),
            true};
  }
  switch (attempt->error) {
    case 0:
      return {};
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
      return {QStringLiteral("out of memory")};
    case XCB_CONN_CLOSED_PARSE_ERR:
      return {QStringLiteral("%1 does not name an X display").arg(at)};
    case XCB_CONN_CLOSED_INVALID_SCREEN:
      return {QStringLiteral("the X server at %1 has no such screen").arg(at)};
    case XCB_CONN_ERROR:
      break;
    default:
      return {QStringLiteral("the connection to the X server at %1 failed (libxcb error %2)").arg(at).arg(attempt->error)};
  }
  // The server answered and refused: its reason says why.
  if (!said.empty()) {
    const QString reason = Reason(said);
    if (reason.startsWith(QLatin1StringView("Maximum number of clients"))) {
      return {QStringLiteral("the X server at %1 takes no more clients (it says: %2)").arg(at, reason), true};
    }
    return {QStringLiteral("the X server at %1 refuses this client (it says: %2)").arg(at, reason), true};
  }
  switch (attempt->errnoValue) {
    case EMFILE:
    case ENFILE:
      return {OutOfDescriptors()};
    case ENOENT:
    case ECONNREFUSED:
      return {QStringLiteral("no X server answers at %1").arg(at)};
    default:
      return {QStringLiteral("cannot connect to the X server at %1 (%2)")
                  .arg(at, QString::fromLocal8Bit(std::strerror(attempt->errnoValue)))};
  }
}
