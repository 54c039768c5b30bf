// pelora-render.exe's names between UTF-16 and UTF-8: every name comes back
// as it was given, a surrogate without its pair too, and a message shows
// such a unit's bytes escaped.

#include <string>

#include <gtest/gtest.h>

#include "shown_text.h"
#include "wide_text.h"

namespace {

struct Name {
  const char* what;
  std::wstring wide;
  std::string utf8;
  std::string shown;  // in a message
};

TEST(WideTextTest, EveryNameComesBackAsGivenAndShowsEscapedWhereNotUtf8) {
  const Name names[] = {
      {"ASCII", L"out.png", "out.png", "out.png"},
      {"kanji", L"\x753b\x50cf.png", "\xe7\x94\xbb\xe5\x83\x8f.png",
       "\xe7\x94\xbb\xe5\x83\x8f.png"},
      {"a pair of surrogates", L"\xd83c\xdfa8", "\xf0\x9f\x8e\xa8", "\xf0\x9f\x8e\xa8"},
      {"a high surrogate alone", L"a\xd800.png", "a\xed\xa0\x80.png", "a\\xed\\xa0\\x80.png"},
      {"a low surrogate alone, last", L"a\xdfff", "a\xed\xbf\xbf", "a\\xed\\xbf\\xbf"},
      {"low before high", L"\xdc00\xd800", "\xed\xb0\x80\xed\xa0\x80",
       "\\xed\\xb0\\x80\\xed\\xa0\\x80"},
      {"a control character", L"x\x1b[31m", "x\x1b[31m", "x\\x1b[31m"},
  };
  for (const Name& name : names) {
    SCOPED_TRACE(name.what);
    const std::string utf8 = Utf8(name.wide.c_str());
    EXPECT_EQ(name.utf8, utf8);
    EXPECT_EQ(name.wide, Utf16(utf8));
    EXPECT_EQ(name.shown, ShownText(utf8));
  }
}

TEST(WideTextTest, BytesThatAreNoCharacterBecomeTheReplacementCharacter) {
  // An overlong '/' must not become one, nor a stray or cut-short byte
  // anything but U+FFFD.
  EXPECT_EQ(L"a\xfffd\xfffd" L"b", Utf16("a\xc0\xaf" "b"));
  EXPECT_EQ(L"\xfffd" L"a", Utf16("\x80" "a"));
  EXPECT_EQ(L"a\xfffd\xfffd", Utf16("a\xe2\x82"));
  EXPECT_EQ(L"\xfffd\xfffd\xfffd\xfffd", Utf16("\xf4\x90\x80\x80"));  // past U+10FFFF
}

}  // namespace
