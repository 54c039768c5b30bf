// Whether the X server at DISPLAY takes a client, and when it does not,
// why: asked before Qt connects, with a bound on the wait, because Qt says
// only that it found no X server, lets libxcb print the server's own
// refusal on standard error, and waits for ever on a server that took the
// connection and does not answer.
#pragma once

#include <QString>

// The longest wait for the server's answer to a new client. A server that
// runs answers at once; one over a slow network within a second or two.
constexpr int kXServerAnswerSeconds = 10;

struct XServerCheck {
  // Empty when the server took the client; else the cause, to follow
  // "cannot open a window: ": the server refuses the client (its own
  // reason quoted: it takes no more clients, or refuses the
  // authorisation), does not answer within kXServerAnswerSeconds, or is
  // not there ("no X server answers at DISPLAY=:5"), the name is not a
  // display's, the process is out of file descriptors or memory.
  QString problem;
  // Whether Qt's own attempt would go wrong beyond failing: print the
  // server's refusal on standard error, or wait without end.
  bool qtWouldMisbehave = false;
};

// Connects to the X server at display (DISPLAY's value) as Qt does,
// through libxcb, and disconnects. libxcb's own message is kept off
// standard error.
XServerCheck CheckXServer(const QString& display);
