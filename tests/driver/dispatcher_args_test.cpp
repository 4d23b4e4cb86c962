// Every key of every command through the real driver: a request and the rejection it must get,
// or "extraction passed" when the request is well formed. A passing request reaches its body,
// whose answer (a result, or an error of its own) is the body's business and is not checked
// here beyond "not an argument rejection".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/driver_process.h"

namespace {

using gridlark::test::DriverProcess;
using gridlark::test::TempDir;

// Marks a case whose arguments must be accepted.
constexpr const char* kPasses = "";
// Stands for a request that carries raw bytes instead of JSON arguments.
constexpr const char* kBytes = "BYTES";

// Builds the full rejection text that an argument error is expected to produce. For example,
// invalid("file", "invoke_open", "invalid type: null, expected a string") gives "invalid args
// `file` for command `invoke_open`: invalid type: null, expected a string".
std::string invalid(const std::string& key, const std::string& cmd, const std::string& reason) {
  return "invalid args `" + key + "` for command `" + cmd + "`: " + reason;
}

// The reason for a missing key names the command and key a second time inside the shared prefix.
// missing("table", "invoke_info") gives exactly the literal spelled out by hand in the invoke_info
// cases below.
std::string missing(const std::string& key, const std::string& cmd) {
  return invalid(key, cmd, "command " + cmd + " missing required key " + key);
}

// The expected rejection when a request sends a bytes payload to a command that reads a named key.
// Only the first key the command reads is reported, e.g. `column` for invoke_create_sheet and
// `filename` for invoke_export.
std::string bytes(const std::string& key, const std::string& cmd) {
  return invalid(key, cmd,
                 "command " + cmd + " expected a value for key " + key +
                     " but the IPC call used a bytes payload");
}

// Replaces every occurrence of `from`. The search resumes just past the inserted text, so a `to`
// that itself contains `from` is not scanned again.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Valid select arguments with `members` added at the end: of two members of the same name the
// reader keeps the later one, so these override the defaults.
std::string select_with(const std::string& members) {
  // The base text has no closing brace, so members appended below land inside the same object
  // before the closing brace is added.
  std::string base =
      R"({"table":"nope","columns":["col_1"],"offset":0,"limit":10,"order":{},"filters":[])";
  // An empty `members` yields just the valid defaults. Otherwise, for example,
  // select_with("\"limit\":null") ends with ...,"filters":[],"limit":null}, and the later limit is
  // the one the command sees.
  return base + (members.empty() ? "" : "," + members) + "}";
}

// A valid select without one of its keys.
std::string select_without(const std::string& key) {
  // The members are listed in the order invoke_select reads its keys. Dropping any single one must
  // then report exactly that key as missing.
  const std::vector<std::pair<std::string, std::string>> members = {
      {"table", R"("nope")"}, {"columns", R"(["col_1"])"},
      {"offset", "0"},        {"limit", "10"},
      {"order", "{}"},        {"filters", "[]"}};
  // Starts with the opening brace. The check out.size() > 1 puts a comma before every member
  // except the first one written, including when "table" itself was skipped.
  std::string out = "{";
  for (const auto& [name, value] : members) {
    if (name == key) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + name + "\":" + value;
  }
  return out + "}";
}

// The valid required keys of invoke_export, with none of its optional ones. $DIR stands for the
// temporary directory and is filled in by request_line, so any write lands inside it.
std::string export_with(const std::string& members) {
  std::string base =
      R"({"filename":"$DIR/out.csv","table":"nope","columns":[],"limit":0,"offset":0)";
  return base + (members.empty() ? "" : "," + members) + "}";
}

// One case: the command name, the raw args text (or kBytes), and the exact rejection expected, or
// kPasses when the arguments must be accepted.
struct Built {
  std::string cmd;
  std::string args;
  std::string expected;
};

// Short names for the three commands with the most cases, to keep the table lines short.
std::vector<Built> cases() {
  const std::string s = "invoke_select";
  const std::string e = "invoke_export";
  const std::string c = "invoke_create_sheet";
  // Several cases pin down the order of checks: the first failing key, in the command's reading
  // order, is the one reported. For instance {"table":"t","offset":"x","order":1} reports the
  // missing `columns`, not the bad offset or order. An array or null in place of an object also
  // counts as a missing key.
  std::vector<Built> out = {
      // invoke_init reads no key: anything reaches its body.
      {"invoke_init", "{}", kPasses},
      {"invoke_init", kBytes, kPasses},
      {"invoke_init", "[1,2]", kPasses},

      // invoke_open: file (text).
      {"invoke_open", "{}", missing("file", "invoke_open")},
      {"invoke_open", R"({"File":"a.csv"})", missing("file", "invoke_open")},
      {"invoke_open", "[\"a.csv\"]", missing("file", "invoke_open")},
      {"invoke_open", "null", missing("file", "invoke_open")},
      {"invoke_open", kBytes, bytes("file", "invoke_open")},
      {"invoke_open", R"({"file":5})",
       invalid("file", "invoke_open", "invalid type: integer `5`, expected a string")},
      {"invoke_open", R"({"file":null})",
       invalid("file", "invoke_open", "invalid type: null, expected a string")},
      {"invoke_open", R"({"file":true})",
       invalid("file", "invoke_open", "invalid type: boolean `true`, expected a string")},
      {"invoke_open", R"({"file":["a.csv"]})",
       invalid("file", "invoke_open", "invalid type: sequence, expected a string")},
      {"invoke_open", R"({"file":{"path":"a.csv"}})",
       invalid("file", "invoke_open", "invalid type: map, expected a string")},
      {"invoke_open", R"({"file":"$DIR/open.csv","extra":[1]})", kPasses},

      // invoke_create_sheet: column (u32), record (u32).
      {c, "{}", missing("column", c)},
      {c, R"({"record":1})", missing("column", c)},
      {c, R"({"column":1})", missing("record", c)},
      {c, kBytes, bytes("column", c)},
      {c, R"({"column":-1,"record":1})",
       invalid("column", c, "invalid value: integer `-1`, expected u32")},
      {c, R"({"column":4294967296,"record":1})",
       invalid("column", c, "invalid value: integer `4294967296`, expected u32")},
      {c, R"({"column":2.5,"record":1})",
       invalid("column", c, "invalid type: floating point `2.5`, expected u32")},
      {c, R"({"column":"2","record":1})",
       invalid("column", c, "invalid type: string \"2\", expected u32")},
      {c, R"({"column":2,"record":1e3})",
       invalid("record", c, "invalid type: floating point `1000.0`, expected u32")},
      {c, R"({"column":2,"record":null})",
       invalid("record", c, "invalid type: null, expected u32")},
      {c, R"({"column":2,"record":3})", kPasses},

      // invoke_info: table (text).
      {"invoke_info", "{}",
       "invalid args `table` for command `invoke_info`: command invoke_info missing required key "
       "table"},
      {"invoke_info", kBytes, bytes("table", "invoke_info")},
      {"invoke_info", R"({"table":1})",
       invalid("table", "invoke_info", "invalid type: integer `1`, expected a string")},
      {"invoke_info", R"({"table":"nope","columns":5})", kPasses},

      // invoke_select: table, columns, offset, limit, order, filters, in this order.
      {s, "{}", missing("table", s)},
      {s, R"({"table":"t"})", missing("columns", s)},
      {s, select_without("table"), missing("table", s)},
      {s, select_without("columns"), missing("columns", s)},
      {s, select_without("offset"), missing("offset", s)},
      {s, select_without("limit"), missing("limit", s)},
      {s, select_without("order"), missing("order", s)},
      {s, select_without("filters"), missing("filters", s)},
      {s, kBytes, bytes("table", s)},
      {s, R"({"table":"t","offset":"x","order":1})", missing("columns", s)},
      {s, select_with(R"("columns":"col_1")"),
       invalid("columns", s, "invalid type: string \"col_1\", expected a sequence")},
      {s, select_with(R"("columns":[1])"),
       invalid("columns", s, "invalid type: integer `1`, expected a string")},
      {s, select_with(R"("columns":[])"), kPasses},
      {s, select_with(R"("offset":5.0)"),
       invalid("offset", s, "invalid type: floating point `5.0`, expected u64")},
      {s, select_with(R"("offset":-1)"),
       invalid("offset", s, "invalid value: integer `-1`, expected u64")},
      {s, select_with(R"("offset":"5")"),
       invalid("offset", s, "invalid type: string \"5\", expected u64")},
      {s, select_with(R"("offset":18446744073709551616)"),
       invalid("offset", s, "invalid type: floating point `1.8446744073709552e+19`, expected u64")},
      {s, select_with(R"("offset":18446744073709551615)"), kPasses},
      {s, select_with(R"("offset":0)"), kPasses},
      {s, select_with(R"("limit":null)"), invalid("limit", s, "invalid type: null, expected u64")},
      {s, select_with(R"("limit":1e2)"),
       invalid("limit", s, "invalid type: floating point `100.0`, expected u64")},
      {s, select_with(R"("order":[])"),
       invalid("order", s, "invalid type: sequence, expected a map")},
      {s, select_with(R"("order":"asc")"),
       invalid("order", s, "invalid type: string \"asc\", expected a map")},
      {s, select_with(R"("order":{"col_1":1})"),
       invalid("order", s, "invalid type: integer `1`, expected a string")},
      {s, select_with(R"("order":{"col_1":"asc"})"), kPasses},
      {s, select_with(R"("order":1,"filters":1)"),
       invalid("order", s, "invalid type: integer `1`, expected a map")},
      {s, select_with(R"("filters":{})"),
       invalid("filters", s, "invalid type: map, expected a sequence")},
      {s, select_with(R"("filters":[{"column":"col_1","operator":"=","value":"'a'","x":1}])"),
       kPasses},
      {s, select_with(R"("filters":[["col_1","=","'a'"],["col_1","<>","'b'"]])"), kPasses},
      {s, select_with(R"("filters":[{"column":"col_1","operator":"="}])"),
       invalid("filters", s, "missing field `value`")},
      {s, select_with(R"("filters":[{}])"), invalid("filters", s, "missing field `column`")},
      {s, select_with(R"("filters":[{"column":"c","value":"v"}])"),
       invalid("filters", s, "missing field `operator`")},
      {s, select_with(R"("filters":[{"column":1,"operator":"=","value":"v"}])"),
       invalid("filters", s, "invalid type: integer `1`, expected a string")},
      {s, select_with(R"("filters":[{"value":null}])"),
       invalid("filters", s, "invalid type: null, expected a string")},
      {s, select_with(R"("filters":[["a","="]])"),
       invalid("filters", s, "invalid length 2, expected struct Filter with 3 elements")},
      {s, select_with(R"("filters":[[]])"),
       invalid("filters", s, "invalid length 0, expected struct Filter with 3 elements")},
      {s, select_with(R"("filters":[["a","=","v","x"]])"),
       invalid("filters", s, "invalid length 4, expected fewer elements in array")},
      {s, select_with(R"("filters":[["a",1,"v"]])"),
       invalid("filters", s, "invalid type: integer `1`, expected a string")},
      {s, select_with(R"("filters":["a"])"),
       invalid("filters", s, "invalid type: string \"a\", expected struct Filter")},
      {s, select_with(R"("filters":[null])"),
       invalid("filters", s, "invalid type: null, expected struct Filter")},
      {s, select_with(R"("filters":[["a","=","v"],{"column":"a"}])"),
       invalid("filters", s, "missing field `operator`")},

      // invoke_update: table (unused by the body), list.
      {"invoke_update", "{}", missing("table", "invoke_update")},
      {"invoke_update", R"({"list":[]})", missing("table", "invoke_update")},
      {"invoke_update", R"({"table":"t"})", missing("list", "invoke_update")},
      {"invoke_update", kBytes, bytes("table", "invoke_update")},
      {"invoke_update", R"({"table":"t","list":"SELECT 1"})",
       invalid("list", "invoke_update", "invalid type: string \"SELECT 1\", expected a sequence")},
      {"invoke_update", R"({"table":"t","list":[null]})",
       invalid("list", "invoke_update", "invalid type: null, expected a string")},
      {"invoke_update", R"({"table":"t","list":[]})", kPasses},

      // invoke_remove: table.
      {"invoke_remove", "{}", missing("table", "invoke_remove")},
      {"invoke_remove", kBytes, bytes("table", "invoke_remove")},
      {"invoke_remove", R"({"table":[]})",
       invalid("table", "invoke_remove", "invalid type: sequence, expected a string")},
      {"invoke_remove", R"({"table":"nope"})", kPasses},

      // invoke_export: filename, table, columns, limit, offset, then the optional ones.
      {e, "{}", missing("filename", e)},
      {e, "[]", missing("filename", e)},
      {e, kBytes, bytes("filename", e)},
      {e, R"({"filename":"$DIR/a.csv"})", missing("table", e)},
      {e, R"({"filename":"$DIR/a.csv","table":"t"})", missing("columns", e)},
      {e, R"({"filename":"$DIR/a.csv","table":"t","columns":[]})", missing("limit", e)},
      {e, R"({"filename":"$DIR/a.csv","table":"t","columns":[],"limit":1})", missing("offset", e)},
      {e, R"({"filename":1,"table":2})",
       invalid("filename", e, "invalid type: integer `1`, expected a string")},
      {e, export_with(R"("columns":{})"),
       invalid("columns", e, "invalid type: map, expected a sequence")},
      {e, export_with(R"("limit":-5)"),
       invalid("limit", e, "invalid value: integer `-5`, expected u64")},
      {e, export_with(R"("offset":0.5)"),
       invalid("offset", e, "invalid type: floating point `0.5`, expected u64")},
      {e, export_with(""), kPasses},
      {e, export_with(R"("encoding":null,"lineEnding":null,"quoteAll":null,"bom":null,"all":null)"),
       kPasses},
      {e,
       export_with(
           R"("encoding":"Shift-JIS","lineEnding":"\\n","quoteAll":false,"bom":false,"all":true)"),
       kPasses},
      {e, export_with(R"("quoteAll":"true")"),
       invalid("quoteAll", e, "invalid type: string \"true\", expected a boolean")},
      {e, export_with(R"("bom":1)"),
       invalid("bom", e, "invalid type: integer `1`, expected a boolean")},
      {e, export_with(R"("all":"false")"),
       invalid("all", e, "invalid type: string \"false\", expected a boolean")},
      {e, export_with(R"("encoding":5)"),
       invalid("encoding", e, "invalid type: integer `5`, expected a string")},
      {e, export_with(R"("lineEnding":[])"),
       invalid("lineEnding", e, "invalid type: sequence, expected a string")},
      {e, export_with(R"("encoding":5,"quoteAll":"x")"),
       invalid("encoding", e, "invalid type: integer `5`, expected a string")},
      {e, export_with(R"("bom":"x","all":"y")"),
       invalid("bom", e, "invalid type: string \"x\", expected a boolean")},

      // invoke_to_file_base: file.
      {"invoke_to_file_base", "{}", missing("file", "invoke_to_file_base")},
      {"invoke_to_file_base", kBytes, bytes("file", "invoke_to_file_base")},
      {"invoke_to_file_base", R"({"file":false})",
       invalid("file", "invoke_to_file_base", "invalid type: boolean `false`, expected a string")},
      {"invoke_to_file_base", R"({"file":"$DIR/base.db"})", kPasses},

      // invoke_to_memory_base reads no key.
      {"invoke_to_memory_base", "{}", kPasses},
      {"invoke_to_memory_base", kBytes, kPasses},

      // invoke_table_name_change: old, new.
      {"invoke_table_name_change", "{}", missing("old", "invoke_table_name_change")},
      {"invoke_table_name_change", R"({"new":"b"})", missing("old", "invoke_table_name_change")},
      {"invoke_table_name_change", R"({"old":"a"})", missing("new", "invoke_table_name_change")},
      {"invoke_table_name_change", kBytes, bytes("old", "invoke_table_name_change")},
      {"invoke_table_name_change", R"({"old":1,"new":"b"})",
       invalid("old", "invoke_table_name_change", "invalid type: integer `1`, expected a string")},
      {"invoke_table_name_change", R"({"old":"a","new":null})",
       invalid("new", "invoke_table_name_change", "invalid type: null, expected a string")},
      {"invoke_table_name_change", R"({"old":"nope","new":"nope2"})", kPasses},

      // invoke_query_console: query.
      {"invoke_query_console", "{}", missing("query", "invoke_query_console")},
      {"invoke_query_console", kBytes, bytes("query", "invoke_query_console")},
      {"invoke_query_console", R"({"query":1})",
       invalid("query", "invoke_query_console", "invalid type: integer `1`, expected a string")},
      {"invoke_query_console", R"({"query":"SELECT 1"})", kPasses},
  };
  // The cases are returned in table order. The test numbers them from 1 in that order.
  return out;
}

// Writes one request line by hand rather than through a JSON library. This lets the args text go
// out byte for byte, including duplicate keys and numbers past 64 bits that a parsed value could
// not keep.
std::string request_line(long id, const Built& c, const std::string& dir) {
  std::string line = "{\"id\":" + std::to_string(id) + ",\"cmd\":\"" + c.cmd + "\"";
  // c.args is a std::string, so this compares text with "BYTES", not pointers. The bytes flag
  // replaces the args member entirely.
  if (c.args == kBytes) {
    line += ",\"bytes\":true";
  } else {
    // The temp path goes into a JSON text, so it is written as JSON would escape it.
    const std::string quoted = nlohmann::json(dir).dump();
    line += ",\"args\":" + replace_all(c.args, "$DIR", quoted.substr(1, quoted.size() - 2));
  }
  return line + "}";
}

// Each request gets the next id, starting at 1, and each answer must carry the same id back.
TEST(DispatcherArgs, EveryKeyOfEveryCommand) {
  TempDir dir;
  DriverProcess driver;
  long id = 0;
  for (const auto& c : cases()) {
    const std::string line = request_line(++id, c, dir.path());
    // A failure then shows the exact request line that caused it.
    SCOPED_TRACE(line);
    const auto answer = driver.call_raw(line);
    ASSERT_TRUE(answer.is_object()) << answer.dump();
    // value() gives null when the answer has no id, so a missing id fails the comparison instead
    // of throwing.
    EXPECT_EQ(answer.value("id", nlohmann::json()), id);
    // kPasses is the empty string, so an empty expectation marks a request whose arguments must be
    // accepted.
    if (c.expected.empty()) {
      // Extraction passed: the body ran and answered; a body's own error never reads like an
      // argument rejection.
      if (answer.contains("err")) {
        const std::string text = answer["err"].get<std::string>();
        // rfind with position 0 can only match at the start, so this checks that the text does not
        // begin with "invalid args ".
        EXPECT_NE(text.rfind("invalid args ", 0), 0u) << text;
      } else {
        EXPECT_TRUE(answer.contains("ok")) << answer.dump();
      }
    } else {
      // Without an err member, reading it below would be meaningless, so the test stops here.
      ASSERT_TRUE(answer.contains("err")) << answer.dump();
      EXPECT_EQ(answer["err"].get<std::string>(), c.expected);
    }
  }
  EXPECT_EQ(driver.finish(), 0);
}

// Names that differ from real commands only by case, surrounding blanks, a suffix, a trailing
// accented letter or being empty must all be reported as not found.
TEST(DispatcherArgs, UnknownNamesAreNotFound) {
  DriverProcess driver;
  const std::vector<std::string> names = {
      "Invoke_init",        "INVOKE_INFO",      "invoke_Info",    "invoke_info ",
      " invoke_info",       "invoke_",          "invoke_select2", "",
      "plugin:app|version", "invoke_init\u00e9"};
  for (const auto& name : names) {
    // Arguments that no known command would accept must not change the answer.
    EXPECT_EQ(driver.err(name, {{"table", 5}}), "Command " + name + " not found") << name;
  }
  // After the driver exits with 0, no event may have been sent, since no unknown name started
  // anything.
  EXPECT_EQ(driver.finish(), 0);
  EXPECT_TRUE(driver.events().empty());
}

// A rejected request must not reach the body: no worker starts, no table is made, no file is
// written and no event is sent, even though the request names a file to write.
TEST(DispatcherArgs, RejectedWorkerCommandsStartNothing) {
  TempDir dir;
  const std::string out = dir.path() + "/never.csv";
  DriverProcess driver;
  // Each request is well formed except for one key: a negative offset in the first, and a string
  // instead of a boolean for "all" in the second. Both name the same output file.
  const nlohmann::json bad_exports[] = {
      {{"filename", out},
       {"table", "t"},
       {"columns", nlohmann::json::array()},
       {"limit", 0},
       {"offset", -1}},
      {{"filename", out},
       {"table", "t"},
       {"columns", nlohmann::json::array()},
       {"limit", 0},
       {"offset", 0},
       {"all", "true"}},
  };
  for (const auto& args : bad_exports) {
    // Only the prefix is checked here; the exact texts are covered by EveryKeyOfEveryCommand.
    EXPECT_EQ(driver.err("invoke_export", args).rfind("invalid args ", 0), 0u) << args.dump();
  }
  // A negative record count is refused at extraction, before any size check or worker could run.
  EXPECT_EQ(driver.err("invoke_create_sheet", {{"column", 2}, {"record", -3}})
                .rfind("invalid args `record`", 0),
            0u);
  // A file given as an array is refused too, so invoke_open never sees the path.
  EXPECT_EQ(driver.err("invoke_open", {{"file", nlohmann::json::array({out})}})
                .rfind("invalid args `file`", 0),
            0u);
  // No table was made either: the fresh database still holds none.
  EXPECT_EQ(driver.ok("invoke_query_console", {{"query", "SELECT count(*) FROM sqlite_master"}}),
            nlohmann::json::parse(R"([["0"]])"));
  // Events and the output file are checked only after finish returns the exit code 0.
  EXPECT_EQ(driver.finish(), 0);
  EXPECT_TRUE(driver.events().empty());
  // Neither rejected export created the file it named.
  EXPECT_FALSE(std::filesystem::exists(out));
}

// With no command-line arguments at all, invoke_init answers with this fixed error text instead of
// an empty list.
TEST(DispatcherInit, WithoutArgumentsIsRejected) {
  DriverProcess driver;
  EXPECT_EQ(driver.err("invoke_init"), "引数にファイルパスを指定してください");
  EXPECT_EQ(driver.finish(), 0);
}

// Empty, blank-holding, quote-holding and non-ASCII arguments must all come back unchanged.
TEST(DispatcherInit, AnswersEveryArgumentInOrderEmptyOnesIncluded) {
  const std::vector<std::string> args = {"a.csv", "", "dir with blanks/b \"q\".csv", "日本.csv"};
  // The constructor's vector becomes the driver's command-line arguments.
  DriverProcess driver(args);
  const auto answer = driver.ok("invoke_init");
  // The answer is a JSON array of the arguments in their given order. The empty one stays in its
  // place.
  EXPECT_EQ(answer, nlohmann::json(args));
  // The command line is read on every call, and reading it changes nothing.
  EXPECT_EQ(driver.ok("invoke_init"), answer);
  EXPECT_EQ(driver.finish(), 0);
}

// Arguments that cannot be carried as UTF-8 text are dropped, while the others keep their relative
// order.
TEST(DispatcherInit, ArgumentsThatAreNotUtf8AreLeftOut) {
#ifdef _WIN32
  // A Windows command line is UTF-16; what no UTF-8 text can carry there is an unpaired
  // surrogate, written here in the generalized UTF-8 that the test's process start sends as one.
  const std::vector<std::string> mixed{"a.csv", "\xed\xa0\x80.csv", "b.csv", "\xed\xbf\xbf"};
  // A single argument that cannot be carried, so nothing is left to answer.
  const std::vector<std::string> nothing_left{"\xed\xa0\x80"};
#else
  // Arguments 2 and 4 are not valid UTF-8, while 1 and 3 are plain ASCII and survive.
  const std::vector<std::string> mixed{"a.csv", "\xff\xfe.csv", "b.csv", "caf\xe9/\xed\xa0\x80"};
  // A lone invalid argument, so nothing is left once it is dropped.
  const std::vector<std::string> nothing_left{"\xc0\xaf"};
#endif
  {
    TempDir dir;
    // The constructor's second argument names a file. It is read after the driver finishes, as the
    // text the driver wrote about dropped arguments.
    const std::string errors = dir.path() + "/stderr.txt";
    DriverProcess driver(mixed, errors);
    // Only the valid arguments come back, in their original order.
    EXPECT_EQ(driver.ok("invoke_init"), nlohmann::json({"a.csv", "b.csv"}));
    EXPECT_EQ(driver.finish(), 0);
    // Each argument left out is named by its place and its bytes, with the reason.
    const std::string said = gridlark::test::read_file(errors);
    // Both platforms must name each dropped argument by its 1-based position on the command line.
    for (const char* place : {"argument 2 (", "argument 4 ("}) {
      EXPECT_NE(said.find(place), std::string::npos) << said;
    }
#ifndef _WIN32
    // One line per dropped argument, each starting with "gridlark: ". Non-ASCII bytes are shown as
    // \x with two uppercase hex digits, while ASCII bytes such as "caf" and "/" are written as
    // they are.
    EXPECT_EQ(said,
              "gridlark: command-line argument 2 (\\xFF\\xFE.csv) is left out: it is not valid "
              "UTF-8, so it cannot be passed on as a file path\n"
              "gridlark: command-line argument 4 (caf\\xE9/\\xED\\xA0\\x80) is left out: it is not "
              "valid UTF-8, so it cannot be passed on as a file path\n");
#endif
  }
  {
    // Nothing answerable is left: the same rejection as no arguments at all.
    DriverProcess driver(nothing_left);
    // Dropping every argument leads to the same fixed error as starting with none.
    EXPECT_EQ(driver.err("invoke_init"), "引数にファイルパスを指定してください");
    EXPECT_EQ(driver.finish(), 0);
  }
}

}  // namespace
