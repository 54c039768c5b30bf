// The tool's names and messages between UTF-8, the form it works in, and
// UTF-16, the form of Windows' wide calls (wide_text_win32.cpp, Windows
// only). A name's surrogate without its pair survives the round trip
// (wide_text_win32.cpp says how).
#pragma once

#include <string>
#include <string_view>

// utf8 as UTF-16.
std::wstring Utf16(std::string_view utf8);

// The null-terminated wide as UTF-8, without its null.
std::string Utf8(const wchar_t* wide);
