// The end state of a sheet's table: after imports of several shapes and after new sheets, the
// table's columns (names, types, order, defaults), its stored CREATE text, and its indexes with
// their names, columns and CREATE texts, read with the SQL console, against the description
// recorded from an earlier build of the program (tests/fixtures/sheet_shape/expected.txt).
// However the import or the new sheet comes to build them, this is what every later command
// and every database file written by the storage switch relies on.
//
// To record the description again from a given driver, run this test with that driver in
// build/ and GRIDLARK_RECORD_SHEET_SHAPE set to the file to write.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/driver_process.h"
#include "support/sheet_steps.h"

namespace {

using gridlark::test::built_sheet;
using gridlark::test::console;
using gridlark::test::DriverProcess;
using gridlark::test::read_file;
using gridlark::test::TempDir;
using nlohmann::json;

const std::string kExpected =
    std::string(GRIDLARK_SOURCE_DIR) + "/tests/fixtures/sheet_shape/expected.txt";

// Every occurrence of the sheet's random name becomes <t>, so that two runs compare.
std::string without_name(std::string text, const std::string& table) {
  for (std::size_t at = text.find(table); at != std::string::npos; at = text.find(table, at + 3)) {
    text.replace(at, table.size(), "<t>");
  }
  return text;
}

std::string rows_text(const json& rows) {
  std::string out;
  for (const json& row : rows) {
    std::string line;
    for (const json& cell : row) {
      if (!line.empty()) line += " | ";
      line += cell.is_string() ? cell.get<std::string>() : cell.dump();
    }
    out += "  " + line + "\n";
  }
  return out;
}

std::string shape_of(DriverProcess& driver, const std::string& table) {
  const std::string t = "'" + table + "'";
  std::string out = "columns:\n";
  out += rows_text(console(driver,
                           "SELECT cid, name, type, \"notnull\", quote(dflt_value), pk, hidden "
                           "FROM pragma_table_xinfo(" +
                               t + ")"));
  out += "table sql:\n";
  out += rows_text(
      console(driver, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = " + t));
  // By name: the order in which the indexes were built is not part of the end state.
  const json indexes =
      console(driver, "SELECT name, \"unique\", origin, partial FROM pragma_index_list(" + t +
                          ") ORDER BY name");
  for (const json& index : indexes) {
    const std::string name = index[0].get<std::string>();
    out += "index:\n" + rows_text(json::array({index}));
    out += rows_text(console(driver,
                             "SELECT seqno, cid, quote(name), \"desc\", coll, \"key\" FROM "
                             "pragma_index_xinfo('" +
                                 name + "')"));
    out += rows_text(console(
        driver, "SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '" + name + "'"));
  }
  return without_name(out, table);
}

std::string imported(DriverProcess& driver, const TempDir& dir, const std::string& name,
                     const std::string& bytes) {
  const json table = driver.ok("invoke_open", {{"file", dir.write(name, bytes)}});
  EXPECT_TRUE(table.is_string());
  EXPECT_EQ(driver.wait_event("emit-open"), table);
  return table.is_string() ? table.get<std::string>() : std::string();
}

std::string many_lines(int lines, int fields) {
  std::string row;
  for (int k = 1; k <= fields; ++k) row += (k > 1 ? "," : "") + std::to_string(k);
  std::string out;
  for (int i = 0; i < lines; ++i) out += row + "\n";
  return out;
}

TEST(SheetShape, ImportsAndNewSheetsBuildTheRecordedTables) {
  DriverProcess driver;
  TempDir dir;
  // The first table of a database is made a little differently from the later ones (it brings
  // SQLite's AUTOINCREMENT bookkeeping into being), so the order of the steps matters.
  struct Step {
    std::string label;
    std::string bytes;  // an import of these bytes, or a new sheet of `fields` x `rows`
    bool new_sheet = false;
    unsigned fields = 0;
    unsigned rows = 0;
  };
  const std::vector<Step> steps = {
      {"first import, three fields", "1,2024-01-02,x\n4,5,6\n"},
      {"import, three fields", "a,b,c\n1,2,3\n"},
      {"import, widening on later lines", "a\nb,c\n\"d\",e,\"f\ng\",h\n"},
      {"import, empty file", ""},
      {"import, one empty line", "\n"},
      {"import, widening after a stored batch", many_lines(2500, 2) + "1,2,3,4,5\n"},
      {"import, forty fields", many_lines(3, 40)},
      {"new sheet, no field", "", true, 0, 2},
      {"new sheet, four fields", "", true, 4, 3},
      {"import after new sheets", "p,q\n"},
  };
  std::string description;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    const Step& step = steps[k];
    const std::string table =
        step.new_sheet ? built_sheet(driver, step.fields, step.rows)
                       : imported(driver, dir, "f" + std::to_string(k) + ".csv", step.bytes);
    ASSERT_FALSE(table.empty()) << step.label;
    description += "== " + step.label + "\n" + shape_of(driver, table);
  }

  if (const char* record = std::getenv("GRIDLARK_RECORD_SHEET_SHAPE")) {
    std::ofstream(record, std::ios::binary) << description;
    GTEST_SKIP() << "recorded into " << record;
  }
  EXPECT_EQ(description, read_file(kExpected));
}

}  // namespace
