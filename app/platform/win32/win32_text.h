// UTF-8, the program's encoding, to and from UTF-16, the W functions'.
#pragma once

#include <string>
#include <string_view>

std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view utf16);
