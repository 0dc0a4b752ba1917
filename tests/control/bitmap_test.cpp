// The control's two pictures: 24-bit BMP files of the sizes the host expects.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_host.hpp"

namespace vandrelcalc::control {
namespace {

// A path that cannot be opened gives an empty vector, not an error, so a missing picture shows up
// as a failed size check in the test.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads little-endian: the bytes 36 00 00 00 (hex) give 54. The top byte is cast before its shift
// because it would otherwise promote to int, where 0x80 << 24 does not fit. There is no bounds
// check here.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

struct Picture {
  std::string_view label;
  std::string_view file;
  int width;
  int height;
  friend void PrintTo(const Picture& c, std::ostream* os) { *os << c.file; }
};

class BitmapTest : public ::testing::TestWithParam<Picture> {};

TEST_P(BitmapTest, IsABottomUp24BitBitmapOfItsSize) {
  const Picture& picture = GetParam();
  const std::vector<std::uint8_t> bytes =
      ReadFile(std::string{VANDRELCALC_RESOURCE_DIR} + "/" + std::string{picture.file});
  constexpr std::size_t HEADERS = 14 + 40;  // file header, BITMAPINFOHEADER
  // Stops the test on a short file, as the reads below use fixed offsets up to byte 33.
  ASSERT_GE(bytes.size(), HEADERS) << picture.file;
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  EXPECT_EQ(U32(bytes, 2), bytes.size());  // file size
  EXPECT_EQ(U32(bytes, 10), HEADERS);      // pixel data offset
  EXPECT_EQ(U32(bytes, 14), 40u);          // info header size
  EXPECT_EQ(static_cast<std::int32_t>(U32(bytes, 18)), picture.width);
  EXPECT_EQ(static_cast<std::int32_t>(U32(bytes, 22)), picture.height);  // positive: bottom-up
  EXPECT_EQ(U16(bytes, 26), 1);                                          // planes
  EXPECT_EQ(U16(bytes, 28), 24);                                         // bits a pixel
  EXPECT_EQ(U32(bytes, 30), 0u);                                         // uncompressed
  // BMP rows are padded to a multiple of four bytes. Width 44 gives 132 and width 16 gives 48,
  // both already multiples, so the expected sizes are 54 + 132 * 44 = 5862 and 54 + 48 * 15 = 774.
  const std::size_t row = (static_cast<std::size_t>(picture.width) * 3 + 3) / 4 * 4;
  EXPECT_EQ(bytes.size(), HEADERS + row * static_cast<std::size_t>(picture.height));

  // A picture, not a blank: more than one colour.
  bool varies = false;
  // Compares each later pixel with the first. Stepping by three across row ends works because
  // neither picture has row padding.
  for (std::size_t i = HEADERS + 3; i + 2 < bytes.size() && !varies; i += 3) {
    varies = bytes[i] != bytes[HEADERS] || bytes[i + 1] != bytes[HEADERS + 1] ||
             bytes[i + 2] != bytes[HEADERS + 2];
  }
  EXPECT_TRUE(varies);
}

INSTANTIATE_TEST_SUITE_P(Resources, BitmapTest,
                         ::testing::Values(Picture{"face", "face.bmp", 44, 44},
                                           Picture{"toolbox", "toolbox.bmp", 16, 15}),
                         testing::LabelName{});

}  // namespace
}  // namespace vandrelcalc::control
