// Windows' names are UTF-16 units, and NTFS takes a name with a surrogate
// that has no pair, which no UTF-8 can spell. Such a unit goes into the
// tool's UTF-8 as the three bytes its number would take (0xED 0xA0 to 0xBF,
// then one more: the form called WTF-8) and comes back out as the same
// unit, so that every name reaches the file calls as it was given, and a
// message shows those bytes escaped, as they are not UTF-8. The system's
// own conversions would put U+FFFD in its place, and so name another file.

#include "wide_text.h"

namespace {

bool IsHigh(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf8(char32_t code, std::string* utf8) {
  const auto byte = [&](char32_t value) { *utf8 += static_cast<char>(value); };
  if (code < 0x80) {
    byte(code);
  } else if (code < 0x800) {
    byte(0xC0 | code >> 6);
    byte(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    byte(0xE0 | code >> 12);
    byte(0x80 | (code >> 6 & 0x3F));
    byte(0x80 | (code & 0x3F));
  } else {
    byte(0xF0 | code >> 18);
    byte(0x80 | (code >> 12 & 0x3F));
    byte(0x80 | (code >> 6 & 0x3F));
    byte(0x80 | (code & 0x3F));
  }
}

}  // namespace

std::wstring Utf16(std::string_view utf8) {
  std::wstring wide;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(utf8[i + k]); };
    const auto continues = [&](std::size_t count) {
      if (utf8.size() - i <= count) return false;
      for (std::size_t k = 1; k <= count; ++k) {
        if ((at(k) & 0xC0) != 0x80) return false;
      }
      return true;
    };
    char32_t code = 0xFFFD;  // a byte that starts no sequence
    std::size_t length = 1;
    if (at(0) < 0x80) {
      code = at(0);
    } else if ((at(0) & 0xE0) == 0xC0 && continues(1)) {
      code = (at(0) & 0x1Fu) << 6 | (at(1) & 0x3Fu);
      length = 2;
    } else if ((at(0) & 0xF0) == 0xE0 && continues(2)) {
      code = (at(0) & 0x0Fu) << 12 | (at(1) & 0x3Fu) << 6 | (at(2) & 0x3Fu);
      length = 3;
    } else if ((at(0) & 0xF8) == 0xF0 && continues(3)) {
      code = (at(0) & 0x07u) << 18 | (at(1) & 0x3Fu) << 12 | (at(2) & 0x3Fu) << 6 | (at(3) & 0x3Fu);
      length = 4;
    }
    // The shortest form only, within Unicode: an overlong 0xC0 0xAF is not
    // a '/'.
    constexpr char32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (length > 1 && (code < kShortest[length] || code > 0x10FFFF)) {
      code = 0xFFFD;
      length = 1;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      wide += static_cast<wchar_t>(0xD800 + (code >> 10));
      wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(code);
    }
    i += length;
  }
  return wide;
}

std::string Utf8(const wchar_t* wide) {
  std::string utf8;
  for (; *wide != L'\0'; ++wide) {
    if (IsHigh(wide[0]) && IsLow(wide[1])) {
      const char32_t high = char32_t{wide[0]} - 0xD800;
      const char32_t low = char32_t{wide[1]} - 0xDC00;
      AppendUtf8(0x10000 + (high << 10) + low, &utf8);
      ++wide;
    } else {
      AppendUtf8(char32_t{wide[0]}, &utf8);
    }
  }
  return utf8;
}
