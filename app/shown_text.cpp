#include "shown_text.h"

#include <cstddef>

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

// Whether the well-formed sequence of length bytes at text[at] is a control
// character: C0, DEL or C1 (U+0080 to U+009F, which is 0xC2 0x80..0x9F).
bool IsControl(std::string_view text, std::size_t at, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (length == 1) return lead < 0x20 || lead == 0x7F;
  return length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

void AppendEscaped(unsigned char byte, std::string* shown) {
  constexpr char kDigits[] = "0123456789abcdef";
  *shown += "\\x";
  *shown += kDigits[byte >> 4];
  *shown += kDigits[byte & 15];
}

}  // namespace

std::string ShownText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = SequenceLength(text, at);
    if (length == 0 || IsControl(text, at, length)) {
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
