// Text from outside the program (a file name, an argument, a variable's
// value) as a message on a terminal may show it: nothing in it can move
// the cursor, recolour or retitle the terminal, reorder what follows it, or
// break the line. Toolkit-free, for every program and tool of the project.
#pragma once

#include <string>
#include <string_view>

// How a terminal reads the bytes it is sent: as UTF-8, or one character a
// byte (any other codeset), where a byte from 0x80 to 0x9f is a C1 control
// even when it is part of a well-formed UTF-8 character (U+011B is 0xc4
// 0x9b, and 0x9b is CSI).
enum class Terminal { kUtf8, kEightBit };

// The terminal the environment's locale implies (LC_ALL, LC_CTYPE, LANG, as
// setlocale would take them): kUtf8 when its codeset is UTF-8, kEightBit
// otherwise, also for a locale that is not installed (the program then runs
// in the C locale). kUtf8 on Windows, whose console is written in UTF-16.
Terminal TerminalOfTheLocale();

// text with every byte below 0x20, 0x7f, the C1 controls (U+0080 to
// U+009F), the bidirectional marks and controls (U+061C, U+200E, U+200F,
// U+202A to U+202E, U+2066 to U+2069),
// the line and paragraph separators (U+2028, U+2029) and every byte that is
// not part of well-formed UTF-8 written as \xNN, in lower-case hexadecimal;
// for a kEightBit terminal, every byte above 0x7f too. Every other
// character stays as it is. "\x1b[31m" shows as "\\x1b[31m", "caf\xe9" as
// "caf\\xe9", "画像" as "画像" (on a UTF-8 terminal), U+202E as
// "\\xe2\\x80\\xae".
std::string ShownText(std::string_view text, Terminal terminal);

// ShownText for the terminal of the locale, found once.
std::string ShownText(std::string_view text);
