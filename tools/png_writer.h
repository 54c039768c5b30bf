// A PNG encoder for 8-bit RGB images, small enough to read in one sitting:
// the pixels go into the zlib stream as stored (uncompressed) deflate
// blocks, so the file is about as large as the pixels themselves.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The PNG file of a width x height image; rgb holds width * height pixels of
// three bytes each (red, green, blue), row 0 (the top row) first.
std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgb, int width, int height);

// The checksums PNG and zlib use: CRC-32 (ISO 3309, reflected polynomial
// 0xEDB88320), which guards each chunk, and Adler-32 (RFC 1950), which ends
// the zlib stream.
std::uint32_t Crc32(std::span<const std::uint8_t> data);
std::uint32_t Adler32(std::span<const std::uint8_t> data);
