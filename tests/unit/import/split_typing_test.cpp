// The import's field split and typing: how one decoded line becomes field texts, and which
// number and date each text gives.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "invoke/import/csv_tokenizer.h"
#include "invoke/import/typing.h"

namespace {

using gridlark::parse_import_date;
using gridlark::parse_import_number;
using gridlark::split_record_texts;
using gridlark::trim_white_space;
using Fields = std::vector<std::string>;

TEST(ImportSplit, FieldsOfCompleteRecords) {
  struct Case {
    std::string text;
    Fields fields;
  };
  const Case cases[] = {
      {"a,b,c", {"a", "b", "c"}},
      {"1,2", {"1", "2"}},
      {"", {""}},
      {",,,,", {"", "", "", "", ""}},
      {"x,", {"x", ""}},
      {"\"a,b\",c", {"a,b", "c"}},
      {"\"\"", {""}},
      // A field wrapped in quotes: each doubled quote inside stands for one quote.
      {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
      {"\"\"\"\"", {"\""}},
      {"\"a\"\"\",b", {"a\"", "b"}},
      // A quote opens a quoted part only where a field starts; anywhere else it is an
      // ordinary character of the field and stays.
      {"ab\"c,d\"e,f", {"ab\"c", "d\"e", "f"}},
      {"a\"\"b,c", {"a\"\"b", "c"}},
      {"5\" floppy,12", {"5\" floppy", "12"}},
      {"a,b\"", {"a", "b\""}},
      {" \"a,b\"", {" \"a", "b\""}},
      {"\"a\"x\"y,z", {"\"a\"x\"y", "z"}},
      {"\"a,b\"c,d", {"\"a,b\"c", "d"}},
      // A line break outside quotes ends the record; the rest is not read.
      {"x,y\rz,w", {"x", "y"}},
      {"x,y\n", {"x", "y"}},
      {"last\r", {"last"}},
      // Inside quotes a line break is part of the field (a record that spanned lines).
      {"\"l1\nl2\",b", {"l1\nl2", "b"}},
      {"\"l1\r\nl2\"", {"l1\r\nl2"}},
      {"\"a\" \"b\"", {"a\" \"b"}},
      {"日本,\"語,テキスト\"", {"日本", "語,テキスト"}},
  };
  for (const auto& c : cases) {
    const auto fields = split_record_texts(c.text);
    ASSERT_TRUE(fields.has_value()) << c.text;
    EXPECT_EQ(*fields, c.fields) << c.text;
  }
}

TEST(ImportSplit, OpenQuoteIsReportedUnlessTheFileEnds) {
  const std::string open_texts[] = {"\"", "a,\"b", "\"x\"\"", "\"l1\n", "a,\"b\"\",c"};
  for (const auto& text : open_texts) {
    EXPECT_FALSE(split_record_texts(text).has_value()) << text;
  }
  // At the end of the file a quote that nothing closed is an ordinary character: the record
  // ends at its first line break and keeps every character as it stands.
  struct Case {
    std::string text;
    Fields fields;
  };
  const Case closed[] = {
      {"\"", {"\""}},
      {"a,\"b", {"a", "\"b"}},
      {"a,\"b\nc,d", {"a", "\"b"}},
      {"\"x\"\"", {"\"x\"\""}},
      {"a,\"b\"\",c", {"a", "\"b\"\"", "c"}},
      // A quoted part before it that was closed stays one.
      {"\"p,q\",\"r", {"p,q", "\"r"}},
  };
  for (const auto& c : closed) {
    const auto fields = split_record_texts(c.text, true);
    ASSERT_TRUE(fields.has_value()) << c.text;
    EXPECT_EQ(*fields, c.fields) << c.text;
  }
}

// A record whose quoted field spans lines is scanned once: each further line continues from
// where the scan stopped, with the fields found so far, and ends as the whole text would.
TEST(ImportSplit, ContinuedScanEqualsTheWholeText) {
  const std::vector<std::string> lines = {"1,\"a", "b,\"\"c", "", "d\",x,\"e\""};
  std::string text = lines[0];
  gridlark::RecordScan scan;
  std::vector<gridlark::FieldSpan> fields;
  ASSERT_EQ(gridlark::continue_record(text, scan, fields, false),
            gridlark::SplitResult::open_quote);
  EXPECT_EQ(fields.size(), 1u);  // "1" is found and kept
  EXPECT_EQ(scan.position, text.size());
  for (std::size_t k = 1; k < 4; ++k) {
    const std::size_t before = scan.position;
    text += "\n" + lines[k];
    const auto result = gridlark::continue_record(text, scan, fields, false);
    EXPECT_EQ(before, text.size() - lines[k].size() - 1) << "the scan goes on where it stopped";
    const auto expected =
        k < 3 ? gridlark::SplitResult::open_quote : gridlark::SplitResult::complete;
    EXPECT_EQ(result, expected) << k;
  }
  std::vector<gridlark::FieldSpan> whole;
  ASSERT_EQ(gridlark::split_record(text, whole), gridlark::SplitResult::complete);
  ASSERT_EQ(fields.size(), whole.size());
  for (std::size_t k = 0; k < whole.size(); ++k) {
    EXPECT_EQ(fields[k].begin, whole[k].begin) << k;
    EXPECT_EQ(fields[k].length, whole[k].length) << k;
  }
  EXPECT_EQ(*split_record_texts(text), (Fields{"1", "a\nb,\"c\n\nd", "x", "e"}));
}

TEST(ImportTyping, Numbers) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {"-12.50", -12.5},
      {"007", 7.0},
      {"0", 0.0},
      {"42", 42.0},
      {"3.14159", 3.14159},
      {"0.1", 0.1},
      {"-0", -0.0},
      {"12345678901234567890", 12345678901234567890.0},
      {"+1", std::nullopt},
      {"1.", std::nullopt},
      {".5", std::nullopt},
      {"1e3", std::nullopt},
      {"1,000", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"--1", std::nullopt},
      {"1.2.3", std::nullopt},
      {"\xEF\xBC\x91\xEF\xBC\x92", std::nullopt},  // full-width digits 12
      {"0x10", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = parse_import_number(c.text);
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(*got, *c.value) << c.text;
      EXPECT_EQ(std::signbit(*got), std::signbit(*c.value)) << c.text;
    }
  }
  // Beyond the double range the nearest value is an infinity; below it a zero.
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_EQ(parse_import_number(huge), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_import_number("-" + huge), -std::numeric_limits<double>::infinity());
  const auto tiny = parse_import_number("0." + std::string(400, '0') + "1");
  ASSERT_TRUE(tiny.has_value());
  EXPECT_EQ(*tiny, 0.0);
}

TEST(ImportTyping, Dates) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"2024-01-31 23:59:59", 1706745599},
      {"2024-01-31", 1706659200},
      {" 2024-01-31 ", 1706659200},
      {"\t2024-01-31\r\n", 1706659200},
      {"\xE3\x80\x80"
       "2024-01-31"
       "\xE3\x80\x80",
       1706659200},  // ideographic spaces
      {"\xC2\xA0"
       "2024-01-31"
       "\xE2\x80\xAF",
       1706659200},  // no-break spaces
      {"1969-12-31 23:59:59", -1},
      {"1970-01-01", 0},
      {"1970-01-01 00:00:00", 0},
      {"2024-02-29", 1709164800},
      {"2000-02-29", 951782400},
      {"2024-01-31 23:59:60", 1706745599},  // a leap second counts as 59
      {"2024-1-5", 1704412800},
      {"2024-01-05 7:05:09", 1704438309},
      {"0001-01-01", -62135596800},
      {"2024-02-30", std::nullopt},
      {"2023-02-29", std::nullopt},
      {"1900-02-29", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-00-10", std::nullopt},
      {"2024-01-00", std::nullopt},
      {"2024/01/31", std::nullopt},
      {"2024-01-31T10:00:00", std::nullopt},
      {"2024-01-31 10:00", std::nullopt},
      {"2024-01-31 24:00:00", std::nullopt},
      {"2024-01-31 23:60:00", std::nullopt},
      {"2024-01-31 23:59:61", std::nullopt},
      {"2024-01-31x", std::nullopt},
      {"24-01-31", std::nullopt},
      {"12024-01-31", std::nullopt},
      {"2024-001-31", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"date", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_import_date(c.text), c.seconds) << c.text;
  }
}

TEST(ImportTyping, TrimRemovesOnlyWhiteSpace) {
  EXPECT_EQ(trim_white_space("  a b  "), "a b");
  EXPECT_EQ(trim_white_space("\xE3\x80\x80x\xE3\x80\x80"), "x");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // U+200B is not white space
  EXPECT_EQ(trim_white_space("\xC2\x85"), "");
  EXPECT_EQ(trim_white_space(""), "");
  // A multi-byte character whose last byte looks like a space byte of another is kept.
  EXPECT_EQ(trim_white_space("x\xE3\x81\x80"), "x\xE3\x81\x80");
}

}  // namespace
