// The copyright notice as LICENSE itself gives it, read by the tests so that
// the resources are held to the licence file rather than to the values the
// build made from it.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

// "© YEAR HOLDER" from LICENSE's line "Copyright (c) YEAR HOLDER"; empty when
// the file has no such line.
inline std::string LicenseNotice() {
  std::ifstream in(PELORA_LICENSE_FILE);
  constexpr std::string_view kPrefix = "Copyright (c) ";
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(kPrefix)) return "\u00A9 " + line.substr(kPrefix.size());
  }
  return {};
}
