// The command line as invoke_init sees it: the UTF-8 check that decides which arguments can be
// answered, the process's own arguments, and the program switches that are not paths.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/process_arguments.h"
#include "invoke/command/program_switches.h"
#include "invoke/commands.h"

namespace {

TEST(ArgCommandLine, Utf8Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain.csv", true},
      {"\xc3\xa9", true},          // é
      {"\xe3\x81\x82", true},      // あ
      {"\xf0\x9f\x98\x80", true},  // U+1F600
      {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last code point
      {"\xef\xbb\xbf", true},      // a BOM is an ordinary character here
      {"\xff", false},
      {"\x80", false},              // a lone continuation byte
      {"\xc3", false},              // cut short
      {"\xe3\x81", false},          // cut short
      {"\xc0\xaf", false},          // overlong "/"
      {"\xe0\x80\xaf", false},      // overlong "/"
      {"\xf0\x80\x80\xaf", false},  // overlong "/"
      {"\xed\xa0\x80", false},      // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", false},  // past U+10FFFF
      {"\xf5\x80\x80\x80", false},
      {"a\xe3\x81\x82z\xc3(", false},  // the bad byte comes late
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gridlark::is_valid_utf8(c.bytes), c.valid)
        << nlohmann::json(c.bytes).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

// What the message about a left-out argument shows: the readable part as it is, every byte of
// a broken sequence as an escape, so that the user can tell which file was meant.
TEST(ArgCommandLine, ShownBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain.csv", "plain.csv"},
      {"caf\xe9.csv", "caf\\xE9.csv"},
      {"\xe6\x97\xa5\xff", "\xe6\x97\xa5\\xFF"},  // 日 kept whole
      {"\xe6\x97", "\\xE6\\x97"},                 // cut short: each byte on its own
      {"\xc0\xaf", "\\xC0\\xAF"},                 // overlong "/"
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},        // a UTF-16 surrogate
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(gridlark::shown_bytes(bytes), shown);
}

TEST(ArgCommandLine, FirstArgumentIsTheProgram) {
  const auto arguments = gridlark::process_arguments();
  ASSERT_FALSE(arguments.empty());
  ASSERT_TRUE(arguments[0].text.has_value());
#ifdef _WIN32
  // The C runtime's own split of the command line.
  EXPECT_EQ(*arguments[0].text, __argv[0]);
#else
  EXPECT_EQ(*arguments[0].text, program_invocation_name);
#endif
}

// The test's own command line (the runner passes a test filter) stands in for the files: with
// every one of its arguments registered as a switch nothing is left to answer.
TEST(ArgCommandLine, RegisteredSwitchesAreNotPaths) {
  std::vector<std::string> rest;
  const auto arguments = gridlark::process_arguments();
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (arguments[i].text) rest.push_back(*arguments[i].text);
  }
  gridlark::set_program_switches({"--automation"});
  EXPECT_TRUE(gridlark::is_program_switch("--automation"));
  EXPECT_FALSE(gridlark::is_program_switch("--Automation"));
  EXPECT_FALSE(gridlark::is_program_switch("--automation=1"));
  EXPECT_FALSE(gridlark::is_program_switch(""));

  gridlark::set_program_switches({});
  const auto unfiltered = gridlark::invoke_init();
  if (rest.empty()) {
    EXPECT_FALSE(unfiltered.ok);
    EXPECT_EQ(unfiltered.body, "引数にファイルパスを指定してください");
  } else {
    ASSERT_TRUE(unfiltered.ok) << unfiltered.body;
    EXPECT_EQ(nlohmann::json::parse(unfiltered.body), nlohmann::json(rest));
  }

  std::vector<std::string> all_switches = rest;
  all_switches.push_back("--automation");
  gridlark::set_program_switches(all_switches);
  const auto filtered = gridlark::invoke_init();
  EXPECT_FALSE(filtered.ok);
  EXPECT_EQ(filtered.body, "引数にファイルパスを指定してください");
  gridlark::set_program_switches({});
}

}  // namespace
