#include "shown_text.h"

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

#include <cstddef>
#include <cstring>

namespace {

// The length of the well-formed UTF-8 sequence that begins text[at], 1 to
// 4, or 0 when none does there (a stray continuation byte, a lead byte
// without its continuation, an overlong form, a surrogate, or a value past
// U+10FFFF), by the table of well-formed byte sequences of Unicode 3.9.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) second_low = 0xA0;   // no overlong form
    if (lead == 0xED) second_high = 0x9F;  // no surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) second_low = 0x90;   // no overlong form
    if (lead == 0xF4) second_high = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() - at < length) return 0;
  if (byte(1) < second_low || byte(1) > second_high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Whether the well-formed sequence of length bytes at text[at] is shown
// escaped: a control character (C0, DEL or C1, which is 0xC2 0x80..0x9F), a
// bidirectional mark or control or a line or paragraph separator (0xD8 0x9C
// is U+061C, the Arabic letter mark; 0xE2 0x80 0x8E..0x8F is U+200E and
// U+200F, the left-to-right and right-to-left marks; 0xE2 0x80 0xA8..0xAE
// is U+2028 to U+202E, 0xE2 0x81 0xA6..0xA9 U+2066 to U+2069), or for a
// terminal that is not UTF-8, anything but ASCII.
bool Escaped(std::string_view text, std::size_t at, std::size_t length, Terminal terminal) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  if (length == 1) return byte(0) < 0x20 || byte(0) == 0x7F;
  if (terminal == Terminal::kEightBit) return true;
  if (length == 2) return (byte(0) == 0xC2 && byte(1) <= 0x9F) || (byte(0) == 0xD8 && byte(1) == 0x9C);
  if (length != 3 || byte(0) != 0xE2) return false;
  return (byte(1) == 0x80 && (byte(2) == 0x8E || byte(2) == 0x8F)) ||
         (byte(1) == 0x80 && byte(2) >= 0xA8 && byte(2) <= 0xAE) ||
         (byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9);
}

void AppendEscaped(unsigned char byte, std::string* shown) {
  constexpr char kDigits[] = "0123456789abcdef";
  *shown += "\\x";
  *shown += kDigits[byte >> 4];
  *shown += kDigits[byte & 15];
}

}  // namespace

Terminal TerminalOfTheLocale() {
#ifdef _WIN32
  return Terminal::kUtf8;
#else
  const locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) return Terminal::kEightBit;
  const bool utf8 = std::strcmp(::nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  ::freelocale(locale);
  return utf8 ? Terminal::kUtf8 : Terminal::kEightBit;
#endif
}

std::string ShownText(std::string_view text, Terminal terminal) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0 || Escaped(text, at, length, terminal)) {
      // An ill-formed byte goes alone: the bytes after it are looked at
      // afresh, as the start of a character.
      const std::size_t escaped = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < escaped; ++i) {
        AppendEscaped(static_cast<unsigned char>(text[at + i]), &shown);
      }
      at += escaped;
    } else {
      shown.append(text, at, length);
      at += length;
    }
  }
  return shown;
}

std::string ShownText(std::string_view text) {
  static const Terminal terminal = TerminalOfTheLocale();
  return ShownText(text, terminal);
}
