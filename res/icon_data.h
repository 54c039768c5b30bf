// The bytes of pelora.ico, compiled into the program from the file itself
// (the source that defines AppIconBytes() is generated at build time).
#pragma once

#include <cstddef>
#include <span>

std::span<const std::byte> AppIconBytes();
