#include "png_writer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace {

// The CRC of every byte value, the table of the usual byte-at-a-time method.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// A stored deflate block holds at most 65535 bytes: its length is 16 bits.
constexpr std::size_t kMaxStoredBlock = 65535;

void PutBigEndian32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 24));
  out.push_back(static_cast<std::uint8_t>(value >> 16));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

void PutLittleEndian16(std::vector<std::uint8_t>& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A chunk: its data's length, the four-letter type, the data, then the CRC
// of type and data.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              std::span<const std::uint8_t> data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian32(out, Crc32(std::span(out).subspan(type_at)));
}

// The zlib stream (RFC 1950) of data in stored deflate blocks (RFC 1951,
// 3.2.4): header 0x78 0x01 (deflate, 32 KiB window, no dictionary; the pair
// is a multiple of 31 as the format requires), the blocks, then Adler-32.
std::vector<std::uint8_t> ZlibStored(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out = {0x78, 0x01};
  std::size_t at = 0;
  do {  // even no data needs one (final, empty) block
    const std::size_t length = std::min(kMaxStoredBlock, data.size() - at);
    const bool final = at + length == data.size();
    out.push_back(final ? 1 : 0);  // BFINAL in bit 0, BTYPE 00 (stored) above it
    PutLittleEndian16(out, length);
    PutLittleEndian16(out, ~length & 0xFFFF);
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
               data.begin() + static_cast<std::ptrdiff_t>(at + length));
    at += length;
  } while (at < data.size());
  PutBigEndian32(out, Adler32(data));
  return out;
}

}  // namespace

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const std::uint8_t byte : data) c = kCrcTable[(c ^ byte) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
  constexpr std::uint32_t kModulus = 65521;  // the largest prime below 2^16
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (const std::uint8_t byte : data) {
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return b << 16 | a;
}

std::vector<std::uint8_t> EncodePng(std::span<const std::uint8_t> rgb, int width, int height) {
  const auto row_bytes = static_cast<std::size_t>(width) * 3;

  std::vector<std::uint8_t> header;
  PutBigEndian32(header, static_cast<std::uint32_t>(width));
  PutBigEndian32(header, static_cast<std::uint32_t>(height));
  // Bit depth 8, colour type 2 (RGB), deflate, adaptive filtering, no interlace.
  header.insert(header.end(), {8, 2, 0, 0, 0});

  // Each row is preceded by its filter type; 0 leaves the bytes as they are.
  std::vector<std::uint8_t> rows;
  rows.reserve((row_bytes + 1) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    rows.push_back(0);
    const auto first =
        rgb.begin() + static_cast<std::ptrdiff_t>(row_bytes * static_cast<std::size_t>(row));
    rows.insert(rows.end(), first, first + static_cast<std::ptrdiff_t>(row_bytes));
  }

  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", ZlibStored(rows));
  PutChunk(png, "IEND", {});
  return png;
}
