// The PNG encoder, read back by an independent decoder (Qt's, over libpng
// and zlib) and taken apart down to its stored deflate blocks.

#include "png_writer.h"

#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::uint32_t BigEndian32(const std::vector<std::uint8_t>& data, std::size_t at) {
  return std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
         std::uint32_t{data[at + 2]} << 8 | data[at + 3];
}

// Pixels that differ from byte to byte and from row to row, so that a row
// or a byte out of place shows.
std::vector<std::uint8_t> Pixels(int width, int height) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : rgb) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return rgb;
}

struct Size {
  const char* name;
  int width;
  int height;
};

void PrintTo(const Size& s, std::ostream* os) { *os << s.name; }

// A row is a filter byte and 3 * width bytes; the sizes put the filtered
// rows on either side of the 65535-byte limit of a stored block.
const Size kSizes[] = {
    {"OnePixel", 1, 1},
    {"OneRow", 300, 1},
    {"OneColumn", 1, 300},
    {"JustOneFullBlock", 28, 771},      // (1 + 84) * 771 = 65535
    {"OneByteIntoTheSecond", 85, 256},  // (1 + 255) * 256 = 65536
    {"TheToolsImage", 512, 512},        // 786944 bytes: 13 blocks
};

class PngSizeTest : public ::testing::TestWithParam<Size> {};

TEST_P(PngSizeTest, QtReadsBackEveryPixel) {
  const Size& s = GetParam();
  const std::vector<std::uint8_t> rgb = Pixels(s.width, s.height);
  const std::vector<std::uint8_t> png = EncodePng(rgb, s.width, s.height);

  QImage image;
  ASSERT_TRUE(image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG"));
  ASSERT_EQ(s.width, image.width());
  ASSERT_EQ(s.height, image.height());
  EXPECT_FALSE(image.hasAlphaChannel());
  image.convertTo(QImage::Format_RGB888);
  for (int row = 0; row < s.height; ++row) {
    const uchar* line = image.constScanLine(row);
    const std::uint8_t* expected = &rgb[static_cast<std::size_t>(row) * s.width * 3];
    ASSERT_TRUE(std::equal(expected, expected + s.width * 3, line)) << "row " << row;
  }
}

// Walks the chunks, checks each CRC, and undoes the zlib stream by hand:
// every block stored, LEN and NLEN complementary, BFINAL on the last only,
// and Adler-32 over the filtered rows at the end.
TEST_P(PngSizeTest, ChunksAndStoredBlocksAreWellFormed) {
  const Size& s = GetParam();
  const std::vector<std::uint8_t> rgb = Pixels(s.width, s.height);
  const std::vector<std::uint8_t> png = EncodePng(rgb, s.width, s.height);

  const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  ASSERT_TRUE(std::equal(signature.begin(), signature.end(), png.begin()));
  std::vector<std::string> types;
  std::vector<std::uint8_t> header;
  std::vector<std::uint8_t> zlib;
  for (std::size_t at = signature.size(); at < png.size();) {
    ASSERT_LE(at + 12, png.size());
    const std::uint32_t length = BigEndian32(png, at);
    ASSERT_LE(at + 12 + length, png.size());
    const std::span<const std::uint8_t> type_and_data(&png[at + 4], 4 + length);
    EXPECT_EQ(Crc32(type_and_data), BigEndian32(png, at + 8 + length));
    types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
    auto& sink = types.back() == "IHDR" ? header : zlib;
    if (types.back() != "IEND") sink.insert(sink.end(), &png[at + 8], &png[at + 8] + length);
    at += 12 + length;
  }
  ASSERT_EQ((std::vector<std::string>{"IHDR", "IDAT", "IEND"}), types);
  ASSERT_EQ(13u, header.size());
  EXPECT_EQ(static_cast<std::uint32_t>(s.width), BigEndian32(header, 0));
  EXPECT_EQ(static_cast<std::uint32_t>(s.height), BigEndian32(header, 4));
  EXPECT_EQ((std::vector<std::uint8_t>{8, 2, 0, 0, 0}),
            std::vector<std::uint8_t>(header.begin() + 8, header.end()));

  std::vector<std::uint8_t> rows;
  for (int row = 0; row < s.height; ++row) {
    rows.push_back(0);
    const auto first = rgb.begin() + static_cast<std::ptrdiff_t>(row) * s.width * 3;
    rows.insert(rows.end(), first, first + s.width * 3);
  }

  ASSERT_GE(zlib.size(), 6u);
  EXPECT_EQ(0x78, zlib[0]);
  EXPECT_EQ(0, (zlib[0] << 8 | zlib[1]) % 31) << "the zlib header check bits";
  std::vector<std::uint8_t> inflated;
  std::size_t at = 2;
  for (bool final = false; !final;) {
    ASSERT_LE(at + 5, zlib.size());
    ASSERT_EQ(0, zlib[at] & 0x06) << "not a stored block";
    final = (zlib[at] & 1) != 0;
    const unsigned length = zlib[at + 1] | zlib[at + 2] << 8;
    const unsigned complement = zlib[at + 3] | zlib[at + 4] << 8;
    EXPECT_EQ(0xFFFFu, length ^ complement);
    at += 5;
    ASSERT_LE(at + length, zlib.size());
    inflated.insert(inflated.end(), &zlib[at], &zlib[at] + length);
    at += length;
    EXPECT_EQ(final, inflated.size() == rows.size()) << "BFINAL on the last block only";
  }
  EXPECT_EQ(rows, inflated);
  ASSERT_EQ(at + 4, zlib.size());
  EXPECT_EQ(Adler32(rows), BigEndian32(zlib, at));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngSizeTest, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngChecksumTest, CheckValues) {
  // The check values the two algorithms' definitions publish.
  EXPECT_EQ(0xCBF43926u, Crc32(Bytes("123456789")));
  EXPECT_EQ(0u, Crc32(Bytes("")));
  EXPECT_EQ(0x11E60398u, Adler32(Bytes("Wikipedia")));
  EXPECT_EQ(1u, Adler32(Bytes("")));
  // Every PNG ends with this chunk, so with these bytes.
  EXPECT_EQ(0xAE426082u, Crc32(Bytes("IEND")));
}

// For n bytes of 255, A = 1 + 255 n and B = n + 255 n (n + 1) / 2, both
// modulo 65521: runs long enough to overflow 32 bits if the sums were not
// reduced as they grow.
TEST(PngChecksumTest, AdlerOfLongRunsOfOnesFollowsTheClosedForm) {
  for (const std::uint64_t n : {1u, 5552u, 5553u, 65521u, 1u << 20}) {
    SCOPED_TRACE(n);
    const std::vector<std::uint8_t> run(n, 0xFF);
    const std::uint64_t a = (1 + 255 * n) % 65521;
    const std::uint64_t b = (n + 255 * n * (n + 1) / 2) % 65521;
    EXPECT_EQ(b << 16 | a, Adler32(run));
  }
}

}  // namespace
