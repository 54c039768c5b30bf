// A start that cannot hang on D-Bus. Qt's accessibility bridge connects to
// the D-Bus session bus (or to the accessibility bus that
// AT_SPI_BUS_ADDRESS names) while the first window is being made, and Qt
// 6.4 waits for the daemon's answer without any bound: a daemon that is
// stopped holds the window back for ever. On the session bus it then asks
// the accessibility service (org.a11y.Bus, at-spi-bus-launcher) two
// questions, waiting 25 s for each, and connects to the accessibility bus
// the service names, again without a bound. So the buses and the service
// are asked first.
#pragma once

#include <string>

// The longest wait for each bus daemon's answer. A daemon that runs
// answers within milliseconds.
constexpr int kBusAnswerSeconds = 2;

// Call before the QApplication exists. Asks each bus the bridge would
// connect to (DBUS_SESSION_BUS_ADDRESS, or where unset the user's bus at
// $XDG_RUNTIME_DIR/bus, and AT_SPI_BUS_ADDRESS) to start authenticating,
// waiting at most kBusAnswerSeconds for each. When one takes the
// connection and does not answer, the process's environment is changed so
// that Qt connects to no bus at all (the program uses D-Bus for nothing
// else) and the one warning line (with its newline) that says so is
// returned; otherwise an empty string. A bus that is not there is left to
// Qt, which finds that out at once.
std::string AvoidBusesThatDoNotAnswer();

// Call once the QApplication exists, before the first window is made, and
// after AvoidBusesThatDoNotAnswer. Where the session bus has the
// accessibility service, asks it for the accessibility bus's address and
// that bus to start authenticating, each within kBusAnswerSeconds (the
// service is never started for this). When either does not answer, does
// as AvoidBusesThatDoNotAnswer does and returns the warning line.
std::string AvoidAnAccessibilityServiceThatDoesNotAnswer();
