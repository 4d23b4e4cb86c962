// How the import reader cuts a stream of chunks into lines, in byte mode and in the two UTF-16
// modes, wherever the chunk boundaries fall.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "invoke/import/line_framer.h"
#include "invoke/import/reader.h"

namespace {

using gridlark::FramingMode;
using gridlark::LineEnd;
using gridlark::LineFramer;
using gridlark::Status;

struct Line {
  std::string bytes;
  LineEnd end;
  friend bool operator==(const Line&, const Line&) = default;
};

std::ostream& operator<<(std::ostream& os, const Line& line) {
  os << '[';
  for (const char ch : line.bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F) {
      os << c;
    } else {
      os << "\\x" << std::hex << static_cast<int>(c) << std::dec;
    }
  }
  return os << "] end " << static_cast<int>(line.end);
}

// Feeds `chunks` one after another, then ends the file; answers every line handed over.
std::vector<Line> frame(const std::vector<std::string>& chunks, FramingMode* mode = nullptr) {
  LineFramer framer;
  std::vector<Line> lines;
  const LineFramer::LineSink sink = [&](std::string_view bytes, LineEnd end) {
    lines.push_back({std::string(bytes), end});
    return Status::ok();
  };
  for (const auto& chunk : chunks) EXPECT_TRUE(framer.feed(chunk, sink).is_ok());
  EXPECT_TRUE(framer.finish(sink).is_ok());
  if (mode != nullptr) *mode = framer.mode();
  return lines;
}

// Every way of cutting `bytes` into two chunks gives the same lines as one chunk. The first
// chunk must hold `first_cut` bytes at least: the reader's first chunk is shorter only when the
// file is, and a UTF-16 mark needs its two bytes in it.
void expect_same_at_every_split(const std::string& bytes, const std::vector<Line>& expected,
                                std::size_t first_cut = 1) {
  EXPECT_EQ(frame({bytes}), expected);
  for (std::size_t cut = first_cut; cut < bytes.size(); ++cut) {
    EXPECT_EQ(frame({bytes.substr(0, cut), bytes.substr(cut)}), expected) << "cut at " << cut;
  }
}

constexpr auto lf = LineEnd::lf;
constexpr auto cr = LineEnd::cr;
constexpr auto crlf = LineEnd::cr_lf;
constexpr auto eof = LineEnd::end_of_file;

TEST(ImportFramer, ByteModeLines) {
  struct Case {
    std::string bytes;
    std::vector<Line> lines;
  };
  const Case cases[] = {
      {"", {{"", eof}}},
      {"a\nb", {{"a", lf}, {"b", eof}}},
      {"a\nb\n", {{"a", lf}, {"b", lf}, {"", eof}}},
      {"a\r\nb\r\n", {{"a", crlf}, {"b", crlf}, {"", eof}}},
      {"\nx", {{"", lf}, {"x", eof}}},
      {"\rx", {{"", cr}, {"x", eof}}},
      {"A\r\r\nB", {{"A", cr}, {"", crlf}, {"B", eof}}},
      {"A\n\rB", {{"A", lf}, {"", cr}, {"B", eof}}},
      {"a\rb\rc", {{"a", cr}, {"b", cr}, {"c", eof}}},
      // A lone CR at the end of the file stays with the last line.
      {"a\nlast\r", {{"a", lf}, {"last\r", eof}}},
      {",,,,\n,,,,\n,,,,\n,,,,", {{",,,,", lf}, {",,,,", lf}, {",,,,", lf}, {",,,,", eof}}},
      // UTF-16 without a byte-order mark is cut at single bytes.
      {std::string("a\0\n\0b\0", 6), {{std::string("a\0", 2), lf}, {std::string("\0b\0", 3), eof}}},
  };
  for (const auto& c : cases) expect_same_at_every_split(c.bytes, c.lines);
}

TEST(ImportFramer, Utf16Lines) {
  const std::string le_bom = "\xFF\xFE";
  const std::string be_bom = "\xFE\xFF";
  const auto le = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
  };
  const auto be = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{'\0', c};
    return out;
  };
  struct Case {
    std::string bytes;
    std::vector<Line> lines;
    FramingMode mode;
  };
  const Case cases[] = {
      {le_bom + le("a\r\nb\nc\rd"),
       {{le_bom + le("a"), crlf}, {le("b"), lf}, {le("c"), cr}, {le("d"), eof}},
       FramingMode::utf16le},
      {be_bom + be("a\r\nb\nc\rd"),
       {{be_bom + be("a"), crlf}, {be("b"), lf}, {be("c"), cr}, {be("d"), eof}},
       FramingMode::utf16be},
      {le_bom + le("x\r\n"), {{le_bom + le("x"), crlf}, {"", eof}}, FramingMode::utf16le},
      // A CR unit at the very end stays with the last line.
      {be_bom + be("x\r"), {{be_bom + be("x\r"), eof}}, FramingMode::utf16be},
      // An odd last byte stays with the last line.
      {le_bom + le("x") + "\x41", {{le_bom + le("x") + "\x41", eof}}, FramingMode::utf16le},
      // U+0A05 then U+3000 is 05 0A 00 30 in UTF-16LE: the 0A 00 between them is no LF.
      {le_bom + "\x05\x0A" + std::string("\x00\x30", 2) + le("\n"),
       {{le_bom + "\x05\x0A" + std::string("\x00\x30", 2), lf}, {"", eof}},
       FramingMode::utf16le},
      // U+4E00 then U+0D0A is 4E 00 0D 0A in UTF-16BE: no CR, no LF.
      {be_bom + std::string("\x4E\x00\x0D\x0A", 4),
       {{be_bom + std::string("\x4E\x00\x0D\x0A", 4), eof}},
       FramingMode::utf16be},
  };
  for (const auto& c : cases) {
    FramingMode mode = FramingMode::bytes;
    EXPECT_EQ(frame({c.bytes}, &mode), c.lines);
    EXPECT_EQ(mode, c.mode);
    expect_same_at_every_split(c.bytes, c.lines, 2);
  }
}

TEST(ImportFramer, OnlyTheFirstChunkDecidesTheMode) {
  FramingMode mode = FramingMode::bytes;
  // A later chunk that happens to begin with FF FE is ordinary text of a byte-mode file.
  const auto lines = frame({"a\n", "\xFF\xFE\nb"}, &mode);
  EXPECT_EQ(mode, FramingMode::bytes);
  const std::vector<Line> expected = {{"a", lf}, {"\xFF\xFE", lf}, {"b", eof}};
  EXPECT_EQ(lines, expected);
  // And in a UTF-16 file a chunk beginning FE FF does not switch the byte order.
  const auto le_lines = frame({std::string("\xFF\xFE"
                                           "a\0",
                                           4),
                               std::string("\xFE\xFF\n\0", 4)},
                              &mode);
  EXPECT_EQ(mode, FramingMode::utf16le);
  ASSERT_EQ(le_lines.size(), 2u);
  EXPECT_EQ(le_lines[0].end, lf);
}

TEST(ImportFramer, CrLfSplitAcrossFullChunks) {
  // The CR is the last byte of the first 1 MiB and the LF the first of the next.
  const std::string first = std::string(gridlark::kImportReadSize - 1, 'a') + "\r";
  const auto lines = frame({first, "\nb"});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].bytes.size(), gridlark::kImportReadSize - 1);
  EXPECT_EQ(lines[0].end, crlf);
  EXPECT_EQ(lines[1], (Line{"b", eof}));
}

TEST(ImportFramer, LineLongerThanAChunkIsHandedOverWhole) {
  const std::string piece(gridlark::kImportReadSize, 'x');
  const auto lines = frame({"short\n" + piece.substr(6), piece, piece + "\nend"});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (Line{"short", lf}));
  EXPECT_EQ(lines[1].bytes.size(), 3 * gridlark::kImportReadSize - 6);
  EXPECT_EQ(lines[1].end, lf);
  EXPECT_EQ(lines[2], (Line{"end", eof}));
}

// A line past the bound fails the framing before the sink sees it, whether its end arrives
// in the same chunk or never arrives; the lines before it are handed over, and a line of
// exactly the bound passes.
TEST(ImportFramer, LinesPastTheBoundFail) {
  constexpr std::size_t kBound = 16;
  const std::string at_bound(kBound, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::size_t lines_before;
  };
  const Case cases[] = {
      {"its end in the same chunk", {"ab\n" + at_bound + "y\nz"}, 1},
      {"its end in a later chunk", {"ab\ncd\n" + at_bound, "y", "\n"}, 2},
      {"no end at all", {"ab\n" + at_bound, "y"}, 1},
      {"the same in UTF-16", {std::string("\xFF\xFE", 2) + at_bound + "z"}, 0},
  };
  for (const auto& c : cases) {
    LineFramer framer(kBound);
    std::size_t handed = 0;
    const LineFramer::LineSink sink = [&](std::string_view line, LineEnd) {
      EXPECT_LE(line.size(), kBound);
      ++handed;
      return Status::ok();
    };
    Status s = Status::ok();
    for (const auto& chunk : c.chunks) {
      if (s.is_ok()) s = framer.feed(chunk, sink);
    }
    if (s.is_ok()) s = framer.finish(sink);
    ASSERT_FALSE(s.is_ok()) << c.what;
    EXPECT_EQ(s.message(),
              "line " + std::to_string(c.lines_before + 1) + " is longer than 16 bytes")
        << c.what;
    EXPECT_EQ(handed, c.lines_before) << c.what;
  }
  LineFramer framer(kBound);
  std::vector<std::string> lines;
  const LineFramer::LineSink keep = [&](std::string_view line, LineEnd) {
    lines.emplace_back(line);
    return Status::ok();
  };
  ASSERT_TRUE(framer.feed(at_bound + "\n", keep).is_ok());
  ASSERT_TRUE(framer.feed(at_bound, keep).is_ok());
  ASSERT_TRUE(framer.finish(keep).is_ok());
  EXPECT_EQ(lines, (std::vector<std::string>{at_bound, at_bound}));
  EXPECT_EQ(gridlark::byte_size_text(gridlark::kMaxImportLineBytes), "256 MiB");
}

TEST(ImportFramer, SinkFailureStopsTheFraming) {
  LineFramer framer;
  int calls = 0;
  const LineFramer::LineSink sink = [&](std::string_view, LineEnd) {
    ++calls;
    return calls == 2 ? Status::error("stop") : Status::ok();
  };
  const Status s = framer.feed("a\nb\nc\nd\n", sink);
  ASSERT_FALSE(s.is_ok());
  EXPECT_EQ(s.message(), "stop");
  EXPECT_EQ(calls, 2);
}

}  // namespace
