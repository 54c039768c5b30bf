// The expected texts of the resource tests, written in UTF-8 like the
// resources' sources, as the UTF-16 the compiled resources hold.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

// utf8 as UTF-16; empty if it is not valid UTF-8, so that a broken expected
// text fails the comparison instead of passing with replacement characters.
// Stricter than the backend's Utf16 (win32_text.h), which these tests do
// not link.
inline std::wstring Utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                      text.data(), n);
  return text;
}
