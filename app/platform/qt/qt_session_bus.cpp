#include "qt_session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "qt_font_config.h"

namespace {

// An address no D-Bus library connects to: an unknown transport fails at
// once, where an unset variable would send libdbus looking for a bus.
constexpr const char* kNoBus = "disabled:";

enum class Answer { kAnswers, kSilent, kAbsent };

// The value of key in one D-Bus address ("unix:path=/run/bus,guid=..."),
// its %XX escapes undone; nothing when the address has no such key.
std::optional<std::string> AddressValue(std::string_view address, std::string_view key) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view rest = address.substr(colon + 1);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view pair = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    if (pair.size() <= key.size() || !pair.starts_with(key) || pair[key.size()] != '=') continue;
    std::string value;
    const std::string_view escaped = pair.substr(key.size() + 1);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      if (escaped[i] == '%' && i + 2 < escaped.size()) {
        value += static_cast<char>(std::strtol(std::string(escaped.substr(i + 1, 2)).c_str(), nullptr, 16));
        i += 2;
      } else {
        value += escaped[i];
      }
    }
    return value;
  }
  return std::nullopt;
}

// Connects to one Unix-socket address and starts the authentication every
// client begins with; the daemon's first reply is all that is waited for.
Answer AskUnixSocket(const sockaddr_un& where, socklen_t length) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Answer::kAbsent;
  Answer answer = Answer::kAbsent;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&where), length) == 0) {
    const std::string uid = std::to_string(::getuid());
    std::string request(1, '\0');
    request += "AUTH EXTERNAL ";
    for (const char c : uid) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
      request += hex;
    }
    request += "\r\n";
    answer = Answer::kSilent;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
      pollfd p{fd, POLLIN, 0};
      int ready;
      do {
        ready = ::poll(&p, 1, kBusAnswerSeconds * 1000);
      } while (ready < 0 && errno == EINTR);
      char reply[64];
      if (ready > 0 && ::recv(fd, reply, sizeof reply, 0) > 0) answer = Answer::kAnswers;
    }
  } else if (errno == EAGAIN) {
    answer = Answer::kSilent;  // its queue of connections is full: nobody takes them
  }
  ::close(fd);
  return answer;
}

// Asks the bus at a D-Bus address list ("a;b"), in order, as libdbus
// connects: the first address that takes the connection counts. Only Unix
// sockets are asked; any other transport is left to Qt.
Answer AskBus(std::string_view addresses) {
  while (!addresses.empty()) {
    const std::size_t semicolon = addresses.find(';');
    const std::string_view address = addresses.substr(0, semicolon);
    addresses = semicolon == std::string_view::npos ? std::string_view() : addresses.substr(semicolon + 1);
    if (!address.starts_with("unix:")) continue;
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    socklen_t length = 0;
    if (const auto path = AddressValue(address, "path"); path && path->size() < sizeof where.sun_path) {
      std::memcpy(where.sun_path, path->data(), path->size());
      length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path->size() + 1);
    } else if (const auto name = AddressValue(address, "abstract"); name && name->size() + 1 < sizeof where.sun_path) {
      std::memcpy(where.sun_path + 1, name->data(), name->size());
      length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name->size());
    } else {
      continue;
    }
    const Answer answer = AskUnixSocket(where, length);
    if (answer != Answer::kAbsent) return answer;
  }
  return Answer::kAbsent;
}

// The session bus libdbus would connect to: DBUS_SESSION_BUS_ADDRESS, or
// where it is unset the user's bus in the runtime directory.
std::string SessionBusAddress() {
  if (const char* set = std::getenv("DBUS_SESSION_BUS_ADDRESS")) return set;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || runtime[0] != '/') return {};
  const std::string path = std::string(runtime) + "/bus";
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
  return "unix:path=" + path;
}

// Points the process at no bus, so that the bridge gives up at once, and
// returns the warning line that says which one was silent.
std::string GoWithoutBuses(const char* silent) {
  FontConfigReady();  // its thread reads the environment
  ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
  ::unsetenv("AT_SPI_BUS_ADDRESS");
  return std::string("pelora: ") + silent + " does not answer (nothing in " + std::to_string(kBusAnswerSeconds) +
         " s); going on without the accessibility bridge, so screen readers do not see the window\n";
}

// A call on bus, waiting at most kBusAnswerSeconds, never starting the
// service it is for; nothing when no reply came in time.
std::optional<QDBusMessage> Call(const QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  call.setAutoStartService(false);
  const QDBusMessage reply = bus.call(call, QDBus::Block, kBusAnswerSeconds * 1000);
  const QDBusError::ErrorType error = QDBusError(reply).type();
  if (reply.type() == QDBusMessage::ErrorMessage && (error == QDBusError::NoReply || error == QDBusError::Timeout)) {
    return std::nullopt;
  }
  return reply;
}

// Which of the session bus, the accessibility service on it and the
// accessibility bus it names does not answer, or null.
const char* SilentAccessibilityService(const QDBusConnection& bus) {
  const auto owned = Call(bus, QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"),
                          {QStringLiteral("org.a11y.Bus")});
  if (!owned) return "the D-Bus session bus";
  if (!owned->arguments().value(0).toBool()) return nullptr;  // no accessibility service to ask
  const auto a11y = Call(bus, QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                         QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"), {});
  if (!a11y) return "the accessibility service (org.a11y.Bus)";
  return AskBus(a11y->arguments().value(0).toString().toStdString()) == Answer::kSilent ? "the accessibility bus"
                                                                                         : nullptr;
}

}  // namespace

std::string AvoidBusesThatDoNotAnswer() {
  if (AskBus(SessionBusAddress()) == Answer::kSilent) return GoWithoutBuses("the D-Bus session bus");
  if (const char* a11y = std::getenv("AT_SPI_BUS_ADDRESS"); a11y && AskBus(a11y) == Answer::kSilent) {
    return GoWithoutBuses("the accessibility bus (AT_SPI_BUS_ADDRESS)");
  }
  return {};
}

std::string AvoidAnAccessibilityServiceThatDoesNotAnswer() {
  // With AT_SPI_BUS_ADDRESS the bridge goes there directly, asked already.
  if (std::getenv("AT_SPI_BUS_ADDRESS")) return {};
  const std::string address = SessionBusAddress();
  if (address.empty() || address == kNoBus) return {};
  // A connection of its own, to the address itself: asking libdbus for
  // "the session bus" would fix, for the process, the address it connects to.
  const QString name = QStringLiteral("pelora-accessibility-check");
  const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(address), name);
  const char* silent = bus.isConnected() ? SilentAccessibilityService(bus) : nullptr;
  QDBusConnection::disconnectFromBus(name);
  return silent ? GoWithoutBuses(silent) : std::string();
}
