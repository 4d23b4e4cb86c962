// The texts of byte counts in refusals: each kind of size reads the same wherever it appears.
#include "common/size_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// One byte count and the exact text it must read as; the room-size and binary-size tables share
// it, and the byte count is printed when a case fails.
struct Case {
  std::uint64_t bytes;
  const char* text;
};

// Room sizes step in units of 1000, keep one decimal below ten units and none from ten up:
// 9'940'000 reads 9.9 MB, while 9'960'000 reaches ten units and reads 10 MB without a decimal.
TEST(SizeText, RoomSizesHaveOneDecimalBelowTenUnits) {
  const Case cases[] = {
      {0, "0 bytes"},
      {1, "1 byte"},
      {999, "999 bytes"},
      {1000, "1.0 KB"},
      {45'300, "45 KB"},
      {9'940'000, "9.9 MB"},
      {9'960'000, "10 MB"},
      {2'000'000'000, "2.0 GB"},
      {23'400'000'000, "23 GB"},
      {5'500'000'000'000, "5.5 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(gridlark::room_size_text(c.bytes), c.text) << c.bytes;
}

// The caller picks the number of decimals and the unit stops at GB, so 45'870'300'000'000 stays
// 45870.3 GB; plain byte counts take no decimals.
TEST(SizeText, FixedSizesKeepTheirPlacesAndStayInGigabytes) {
  struct FixedCase {
    std::uint64_t bytes;
    int decimals;
    const char* text;
  };
  const FixedCase cases[] = {
      {1, 1, "1 byte"},
      {999, 3, "999 bytes"},
      {40'000, 1, "40.0 KB"},
      {2'200'000'000, 1, "2.2 GB"},
      {2'200'000'001, 9, "2.200000001 GB"},
      {45'870'300'000'000, 1, "45870.3 GB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gridlark::fixed_size_text(c.bytes, c.decimals), c.text) << c.bytes;
  }
}

// Only exact multiples of 1024 × 1024 get a unit; one byte more or less falls back to the full
// byte count.
TEST(SizeText, BinarySizesNameWholeMebibytesOnly) {
  const Case cases[] = {
      {1024 * 1024 - 1, "1048575 bytes"},
      {1024 * 1024, "1 MiB"},
      {256ull * 1024 * 1024, "256 MiB"},
      {256ull * 1024 * 1024 + 1, "268435457 bytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(gridlark::binary_size_text(c.bytes), c.text) << c.bytes;
}

}  // namespace
