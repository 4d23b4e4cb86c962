// The size of a sheet estimated from its file.
#include <gtest/gtest.h>

#include <string>

#include "common/system_room.h"
#include "invoke/import/room.h"

namespace {

using gridlark::estimate_import_bytes;

// A file of short numbers makes many rows and fields per byte, each with its index entries; a
// file of long texts is mostly the text itself (measured on 1,000,000-line files: 8.5 and 1.6
// times the file).
TEST(ImportRoomEstimate, TheEstimateFollowsTheShapeOfTheFile) {
  std::string numbers;
  while (numbers.size() < 1024 * 1024) numbers += "12,345,6,78,9,10,11,12,13,14\n";
  std::string texts;
  while (texts.size() < 1024 * 1024) {
    for (int k = 0; k < 10; ++k) texts += "some text of a cell number 12345 and more words,";
    texts.back() = '\n';
  }
  const std::uint64_t size = 100'000'000;
  const double many_fields = static_cast<double>(estimate_import_bytes(size, numbers)) / size;
  const double long_texts = static_cast<double>(estimate_import_bytes(size, texts)) / size;
  EXPECT_GT(many_fields, 6.0);
  EXPECT_LT(many_fields, 11.0);
  EXPECT_GT(long_texts, 1.2);
  EXPECT_LT(long_texts, 2.0);
  // A file that is all one line is one row.
  EXPECT_EQ(estimate_import_bytes(1000, std::string(1000, 'x')), 40u + 22u + 1200u);
  // The widest line counts for every row, up to the widest sheet.
  EXPECT_EQ(estimate_import_bytes(10, "a\n" + std::string(5000, ',') + "\n"),
            1u * (40u + 22u * 665u) + 12u);
}

}  // namespace
