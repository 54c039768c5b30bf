// Text from outside the program (a file name, an argument, a variable's
// value) as a message on a terminal may show it: nothing in it can move
// the cursor, recolour or retitle the terminal, or break the line.
// Toolkit-free, for every program and tool of the project.
#pragma once

#include <string>
#include <string_view>

// text with every byte below 0x20, 0x7f, the C1 controls (U+0080 to
// U+009F) and every byte that is not part of well-formed UTF-8 written as
// \xNN, in lower-case hexadecimal; every other character, printable ASCII
// and well-formed UTF-8 alike, stays as it is. "\x1b[31m" shows as
// "\\x1b[31m", "caf\xe9" as "caf\\xe9", "画像" as "画像".
std::string ShownText(std::string_view text);
