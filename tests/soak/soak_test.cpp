// A soak run of bounded length: a seeded random mix of every command but the console stop goes to
// the real driver, and every answer is compared with a small model of the sheets (their names,
// rows, ids, stored ordinals, deleted flags and cells). Not part of the test suite: `make soak`
// runs it, with the length and seed given on the command line:
//   soak_tests [--seconds=N] [--seed=S]
// A failure prints the seed and the step, so the same run can be repeated exactly.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "invoke/sql/text.h"
#include "support/driver_process.h"

namespace {

using gridlark::quote_identifier;
using gridlark::quote_literal;
using gridlark::test::DriverProcess;
using gridlark::test::read_file;
using gridlark::test::TempDir;
using nlohmann::json;

// Run length in seconds, 60 unless --seconds is given.
long g_seconds = 60;
// Every storage switch copies every sheet: past this count removals win, so a long run keeps
// its pace instead of slowing down with the database.
constexpr std::size_t kManySheets = 80;
// Drawn from std::random_device in main unless --seed is given; every failure message carries it.
std::uint64_t g_seed = 0;

using Cell = std::optional<std::string>;  // nullopt: NULL in the table

// One row of the model. `ordinal` is the stored sort key, and `deleted` stands for a set
// deleted_at. Deleted rows stay in the sheet, so their ids and ordinals are never reused.
struct Row {
  std::int64_t id = 0;
  double ordinal = 0;
  bool deleted = false;
  std::vector<Cell> cells;  // one per field; rows shorter than the sheet read as NULL
};

// `last_id` is the highest id handed out, including ids of deleted rows, so the next insert is
// modelled with last_id + 1.
struct Sheet {
  int fields = 0;
  std::vector<Row> rows;  // in id order
  std::int64_t last_id = 0;

  // A field at or past the row's cell count reads as NULL.
  Cell cell(const Row& row, int field) const {
    return field < static_cast<int>(row.cells.size()) ? row.cells[static_cast<std::size_t>(field)]
                                                      : Cell();
  }
  // Live rows in sheet order: by stored ordinal, then id.
  std::vector<const Row*> live() const {
    std::vector<const Row*> out;
    for (const auto& row : rows) {
      if (!row.deleted) out.push_back(&row);
    }
    std::stable_sort(out.begin(), out.end(), [](const Row* a, const Row* b) {
      return a->ordinal != b->ordinal ? a->ordinal < b->ordinal : a->id < b->id;
    });
    return out;
  }
};

// The answer of a query of one row and one column: [[text]].
json one_cell(const std::string& text) { return json::array({json::array({text})}); }

// %.17g prints enough digits for a double to read back unchanged, so a midpoint ordinal such as
// 1.25 reaches the SQL exactly.
std::string number_text(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

// Field index 0 is column col_1.
std::string col(int field) { return "col_" + std::to_string(field + 1); }

class Soak {
 public:
  // step_init expects invoke_init to answer the same two strings passed here.
  explicit Soak(std::uint64_t seed)
      : rng_(seed), driver_(std::vector<std::string>{"soak-start.csv", ""}) {}

  // Runs random steps until the time is up or an answer differs from the model.
  void run(std::chrono::seconds length) {
    const auto end = std::chrono::steady_clock::now() + length;
    // Stops at the first failure, so no later step runs against a model that already disagrees
    // with the driver.
    while (std::chrono::steady_clock::now() < end && !::testing::Test::HasFailure()) {
      ++step_;
      // Percentage bands: 4 init, 6 open, 6 create, 12 info, 22 select, 18 update, 3 remove, 8
      // export, 3 to file, 3 to memory, 5 rename, 10 console. With more than kManySheets sheets,
      // every pick from 68 upward removes a sheet, which is 32 of 100.
      const int pick = uniform(0, 99);
      if (pick < 4) {
        step_init();
      } else if (pick < 10) {
        step_open();
      } else if (pick < 16) {
        step_create();
      } else if (pick < 28) {
        step_info();
      } else if (pick < 50) {
        step_select();
      } else if (pick < 68) {
        step_update();
      } else if (pick < 71 || sheets_.size() > kManySheets) {
        step_remove();
      } else if (pick < 79) {
        step_export();
      } else if (pick < 82) {
        step_to_file();
      } else if (pick < 85) {
        step_to_memory();
      } else if (pick < 90) {
        step_rename();
      } else {
        step_console();
      }
    }
    std::printf("soak: seed %llu, %ld steps, %zu sheets at the end, counts:",
                static_cast<unsigned long long>(g_seed), step_, sheets_.size());
    for (const auto& [name, count] : counts_) std::printf(" %s %d", name.c_str(), count);
    std::printf("\n");
    // The run ends by expecting the driver's finish() to answer 0.
    EXPECT_EQ(driver_.finish(), 0);
  }

 private:
  // Both bounds are included, so uniform(0, 9) has ten outcomes.
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

  std::string where() const {
    return "seed " + std::to_string(g_seed) + ", step " + std::to_string(step_);
  }

  // A random cell text: words, sometimes a comma, a quote or Japanese text (the last two only
  // where the step says they may appear).
  std::string value(bool rich) {
    // A base word, then, 1 time in 4, a comma and a second word. When `rich` is set, 1 time in 5
    // one of the rich texts is appended.
    static const char* const kWords[] = {"a",   "b",  "apple", "Zed",        "10",
                                         "2.5", "-3", "x y",   "2024-05-06", "zz"};
    static const char* const kRich[] = {"売上", "it's", "a\"b", "東京,大阪", "ｶﾅ"};
    std::string text = kWords[uniform(0, 9)];
    if (uniform(0, 3) == 0) text += std::string(",") + kWords[uniform(0, 9)];
    if (rich && uniform(0, 4) == 0) text += kRich[uniform(0, 4)];
    return text;
  }

  // Must not be called with no sheets: uniform(0, -1) would break std::uniform_int_distribution's
  // precondition that low ≤ high.
  std::string any_sheet() {
    auto it = sheets_.begin();
    std::advance(it, uniform(0, static_cast<int>(sheets_.size()) - 1));
    return it->first;
  }

  // Answers the `ok` member, or null after adding a failure when there is none. Several commands
  // also answer a null `ok`, so callers tell a failure apart by HasFailure or by the type they
  // expect.
  json call_ok(const std::string& cmd, const json& args) {
    ++counts_[cmd];
    const json answer = driver_.call(cmd, args);
    if (!answer.is_object() || !answer.contains("ok")) {
      ADD_FAILURE() << where() << ": " << cmd << " " << args.dump() << " → " << answer.dump();
      return nullptr;
    }
    return answer["ok"];
  }

  // Answers the `err` text, or an empty text after adding a failure when the command was accepted.
  std::string call_err(const std::string& cmd, const json& args) {
    ++counts_[cmd];
    const json answer = driver_.call(cmd, args);
    if (!answer.is_object() || !answer.contains("err")) {
      ADD_FAILURE() << where() << ": " << cmd << " " << args.dump() << " was not rejected";
      return "";
    }
    return answer["err"].get<std::string>();
  }

  void step_init() {
    EXPECT_EQ(call_ok("invoke_init", json::object()), json::parse(R"(["soak-start.csv",""])"))
        << where();
  }

  // A CSV file of random width per line; quoted fields carry commas.
  void step_open() {
    // 1 draw in 4 allows up to 2600 lines, the others up to 40. `widest` is the usual width, and 1
    // line in 5 is narrower, from 1 up to widest.
    const int lines = uniform(1, uniform(0, 3) == 0 ? 2600 : 40);
    const int widest = uniform(1, 4);
    Sheet sheet;
    std::string csv;
    for (int line = 1; line <= lines; ++line) {
      Row row;
      row.id = line;
      row.ordinal = line;
      const int width = uniform(0, 4) == 0 ? uniform(1, widest) : widest;
      for (int f = 0; f < width; ++f) {
        // A lone empty field would make an empty line, which is no row.
        const bool may_be_empty = width > 1;
        // 1 field in 7 of a line wider than one field is left empty.
        const std::string text = may_be_empty && uniform(0, 6) == 0 ? "" : value(false);
        if (f > 0) csv += ',';
        // value(false) never holds a quote, so wrapping a text that has a comma in quotes is
        // enough for the CSV.
        csv += text.find(',') != std::string::npos ? "\"" + text + "\"" : text;
        row.cells.push_back(text);
      }
      csv += "\n";
      // A line is filled with empty texts up to the columns that exist when it is read; the
      // columns that a later, wider line adds stay NULL for it.
      sheet.fields = std::max(sheet.fields, width);
      // Widths 3 then 1: the second line gets two empty texts. Widths 1 then 3: the first line
      // keeps one cell and reads NULL in the other two.
      row.cells.resize(static_cast<std::size_t>(sheet.fields), std::string());
      sheet.rows.push_back(std::move(row));
    }
    sheet.last_id = lines;
    // Each step writes its own file, so an open never reads an earlier step's CSV.
    const std::string file = dir_.write("in" + std::to_string(step_) + ".csv", csv);
    const json name = call_ok("invoke_open", {{"file", file}});
    if (!name.is_string()) return;
    // The sheet enters the model only after the driver reports it opened, under the same name.
    EXPECT_EQ(driver_.wait_event("emit-open"), name) << where();
    sheets_[name.get<std::string>()] = std::move(sheet);
  }

  void step_create() {
    // A new sheet is modelled as `records` rows with ids and ordinals 1..records, every field an
    // empty text rather than NULL.
    const int fields = uniform(0, 5);
    const int records = uniform(0, 300);
    const json name = call_ok("invoke_create_sheet", {{"column", fields}, {"record", records}});
    if (!name.is_string()) return;
    EXPECT_EQ(driver_.wait_event("emit-open"), name) << where();
    Sheet sheet;
    sheet.fields = fields;
    for (int j = 1; j <= records; ++j) {
      sheet.rows.push_back({j, static_cast<double>(j), false,
                            std::vector<Cell>(static_cast<std::size_t>(fields), "")});
    }
    sheet.last_id = records;
    sheets_[name.get<std::string>()] = std::move(sheet);
  }

  void step_info() {
    // With no sheets, or 1 time in 10, asks about a name made from the step number that no sheet
    // has.
    if (sheets_.empty() || uniform(0, 9) == 0) {
      const std::string missing = "Tgone" + std::to_string(step_);
      EXPECT_EQ(call_err("invoke_info", {{"table", missing}}), "no such table: " + missing)
          << where();
      return;
    }
    const std::string name = any_sheet();
    const Sheet& sheet = sheets_[name];
    json columns = json::array();
    for (int f = 0; f < sheet.fields; ++f) columns.push_back(col(f));
    // `total` counts only live rows, and the columns are col_1 up to the sheet's width.
    EXPECT_EQ(call_ok("invoke_info", {{"table", name}}),
              json({{"total", sheet.live().size()}, {"columns", columns}}))
        << where() << " " << name;
  }

  // A page with a random slice, sort and filter, compared row by row. Under a sort, rows of
  // equal keys may come in any order, so the keys are compared by position and every row by
  // its id.
  void step_select() {
    if (sheets_.empty()) return;
    const std::string name = any_sheet();
    const Sheet& sheet = sheets_[name];
    const auto live = sheet.live();
    // The 1-based place of each live row in sheet order. A page's ordinals are checked against
    // these places, not against the stored ordinals.
    std::map<std::int64_t, std::size_t> position;
    for (std::size_t i = 0; i < live.size(); ++i) position[live[i]->id] = i + 1;

    std::vector<int> wanted;
    for (int f = 0; f < sheet.fields; ++f) {
      // Each field is requested with chance 2 in 3, and the list is shuffled 1 time in 4.
      if (uniform(0, 2) != 0) wanted.push_back(f);
    }
    if (uniform(0, 3) == 0) std::shuffle(wanted.begin(), wanted.end(), rng_);
    json columns = json::array();
    for (int f : wanted) columns.push_back(col(f));

    std::vector<const Row*> chosen = live;
    json filters = json::array();
    // 1 page in 3 is filtered, with a value taken from a random live row so that "=" often
    // matches. A NULL probe compares against "a" instead.
    if (sheet.fields > 0 && !live.empty() && uniform(0, 2) == 0) {
      const int field = uniform(0, sheet.fields - 1);
      const Cell probe = sheet.cell(
          *live[static_cast<std::size_t>(uniform(0, static_cast<int>(live.size()) - 1))], field);
      const std::string target = probe.value_or("a");
      static const char* const kOps[] = {"=", "<>", ">", "<"};
      const std::string op = kOps[uniform(0, 3)];
      filters.push_back(
          {{"column", col(field)}, {"operator", op}, {"value", quote_literal(target)}});
      std::vector<const Row*> kept;
      for (const Row* row : chosen) {
        const Cell c = sheet.cell(*row, field);
        if (!c) continue;  // NULL meets no comparison
        // std::string compares byte by byte, so the model expects the driver's text comparison to
        // order texts that way.
        const bool meets = op == "="    ? *c == target
                           : op == "<>" ? *c != target
                           : op == ">"  ? *c > target
                                        : *c < target;
        if (meets) kept.push_back(row);
      }
      chosen = kept;
    }
    json order = json::object();
    std::optional<int> sort_field;
    bool descending = false;
    if (sheet.fields > 0 && uniform(0, 2) == 0) {
      sort_field = uniform(0, sheet.fields - 1);
      descending = uniform(0, 1) == 1;
      order[col(*sort_field)] = descending ? "desc" : "asc";
      // NULL sorts before every text, both ascending and (reversed) descending.
      std::stable_sort(chosen.begin(), chosen.end(), [&](const Row* a, const Row* b) {
        const Cell x = sheet.cell(*a, *sort_field);
        const Cell y = sheet.cell(*b, *sort_field);
        return descending ? y < x : x < y;
      });
    }
    // 1 page in 5 has limit 0, which asks for every filtered row; the model then ignores the
    // offset. An offset of up to 3 past the end yields an empty page.
    const std::uint64_t limit = uniform(0, 4) == 0 ? 0 : static_cast<std::uint64_t>(uniform(1, 60));
    const std::uint64_t offset =
        static_cast<std::uint64_t>(uniform(0, static_cast<int>(chosen.size()) + 3));
    std::vector<const Row*> slice = chosen;
    if (limit > 0) {
      const auto first = std::min<std::size_t>(offset, chosen.size());
      const auto last = std::min<std::size_t>(first + limit, chosen.size());
      slice.assign(chosen.begin() + static_cast<long>(first),
                   chosen.begin() + static_cast<long>(last));
    }
    const json request = {{"table", name},  {"columns", columns}, {"offset", offset},
                          {"limit", limit}, {"order", order},     {"filters", filters}};
    const json page = call_ok("invoke_select", request);
    if (!page.is_object()) return;
    // `total` is every live row of the sheet, whatever the filter. An ASSERT here ends only this
    // step.
    ASSERT_EQ(page["total"], live.size()) << where() << " " << name;
    ASSERT_EQ(page["ids"].size(), slice.size())
        << where() << " " << request.dump() << " → " << page.dump();
    std::map<std::int64_t, const Row*> by_id;
    for (const Row& row : sheet.rows) by_id[row.id] = &row;
    std::vector<std::int64_t> seen;
    for (std::size_t i = 0; i < slice.size(); ++i) {
      const auto id = page["ids"][i].get<std::int64_t>();
      seen.push_back(id);
      const auto found = by_id.find(id);
      ASSERT_TRUE(found != by_id.end() && !found->second->deleted) << where() << " id " << id;
      const Row& row = *found->second;
      // Without a sort, the ids must follow sheet order exactly. Under a sort, only the key at
      // each place must match, since equal keys may come in any order.
      if (!sort_field) {
        EXPECT_EQ(id, slice[i]->id) << where() << " place " << i;
      } else {
        EXPECT_EQ(sheet.cell(row, *sort_field), sheet.cell(*slice[i], *sort_field))
            << where() << " place " << i;
      }
      EXPECT_EQ(page["ordinals"][i].get<double>(), static_cast<double>(position[id]))
          << where() << " id " << id;
      json cells = json::array();
      // NULL cells come back as empty texts.
      for (int f : wanted) cells.push_back(sheet.cell(row, f).value_or(""));
      EXPECT_EQ(page["data"][i], cells) << where() << " id " << id;
    }
    // Sorted, the ids must hold no duplicate, so a page cannot repeat a row to make its keys
    // match.
    std::sort(seen.begin(), seen.end());
    EXPECT_TRUE(std::adjacent_find(seen.begin(), seen.end()) == seen.end()) << where();
  }

  // An edit list as the grid sends it: cell changes, inserted rows and deleted rows; some lists
  // hold a failing statement and must change nothing.
  void step_update() {
    if (sheets_.empty()) return;
    const std::string name = any_sheet();
    // Edits a copy, which replaces the sheet only once the driver accepts the whole list.
    Sheet next = sheets_[name];
    json list = json::array();
    const int entries = uniform(1, 5);
    for (int e = 0; e < entries; ++e) {
      const int kind = uniform(0, 2);
      // The row may already be deleted; the edit is still modelled on it.
      if (kind == 0 && next.fields > 0 && !next.rows.empty()) {
        Row& row =
            next.rows[static_cast<std::size_t>(uniform(0, static_cast<int>(next.rows.size()) - 1))];
        const int field = uniform(0, next.fields - 1);
        const std::string text = value(true);
        list.push_back("UPDATE " + quote_identifier(name) + " SET " + col(field) + " = " +
                       quote_literal(text) + " WHERE id = " + std::to_string(row.id));
        // Padding with default Cells keeps the fields the row lacks as NULL; only the edited field
        // gets a text.
        row.cells.resize(static_cast<std::size_t>(next.fields));
        row.cells[static_cast<std::size_t>(field)] = text;
      } else if (kind == 1) {
        // Halfway between a row and the next one in stored order keeps every ordinal unique.
        std::vector<double> ordinals;
        for (const Row& row : next.rows) ordinals.push_back(row.ordinal);
        std::sort(ordinals.begin(), ordinals.end());
        double ordinal = 0.5;
        if (!ordinals.empty()) {
          const auto i =
              static_cast<std::size_t>(uniform(0, static_cast<int>(ordinals.size()) - 1));
          // Deleted rows' ordinals count too. For stored ordinals 1, 2, 3: picking 1 gives 1.5,
          // and picking 3 gives 4. An empty sheet gets 0.5.
          ordinal = i + 1 < ordinals.size() ? (ordinals[i] + ordinals[i + 1]) / 2 : ordinals[i] + 1;
        }
        Row row;
        row.id = ++next.last_id;
        row.ordinal = ordinal;
        std::string sql = "INSERT INTO " + quote_identifier(name) + " (ordinal";
        std::string values = ") VALUES (" + number_text(ordinal);
        // Only col_1 is set, so the new row reads NULL in every other field.
        if (next.fields > 0) {
          const std::string text = value(true);
          sql += ", col_1";
          values += ", " + quote_literal(text);
          row.cells.push_back(text);
        }
        list.push_back(sql + values + ")");
        next.rows.push_back(std::move(row));
      } else if (!next.rows.empty()) {
        Row& row =
            next.rows[static_cast<std::size_t>(uniform(0, static_cast<int>(next.rows.size()) - 1))];
        // A deletion sets deleted_at and keeps the row, as `deleted` models.
        list.push_back("UPDATE " + quote_identifier(name) +
                       " SET deleted_at = 1700000000 WHERE id = " + std::to_string(row.id));
        row.deleted = true;
      }
    }
    // 1 list in 6 gets a failing statement at any place, from before the first entry to after the
    // last. The whole list must then be rejected, and `next` is dropped.
    if (uniform(0, 5) == 0) {
      const auto at = static_cast<std::size_t>(uniform(0, static_cast<int>(list.size())));
      list.insert(list.begin() + static_cast<long>(at),
                  "UPDATE " + quote_identifier(name) + " SET no_such_column = 1");
      EXPECT_EQ(call_err("invoke_update", {{"table", name}, {"list", list}}),
                "no such column: no_such_column")
          << where();
      return;  // nothing of the list stays
    }
    // An accepted list answers a null `ok`, so the copy is kept only when no failure was added.
    if (call_ok("invoke_update", {{"table", name}, {"list", list}}) == nullptr &&
        !::testing::Test::HasFailure()) {
      sheets_[name] = std::move(next);
    }
  }

  void step_remove() {
    // Removing a name that no sheet has is expected to answer a null `ok` as well.
    if (sheets_.empty() || uniform(0, 4) == 0) {
      EXPECT_EQ(call_ok("invoke_remove", {{"table", "Tnever" + std::to_string(step_)}}), nullptr)
          << where();
      return;
    }
    const std::string name = any_sheet();
    EXPECT_EQ(call_ok("invoke_remove", {{"table", name}}), nullptr) << where();
    sheets_.erase(name);
    // After the removal, info must report the table as missing.
    EXPECT_EQ(call_err("invoke_info", {{"table", name}}), "no such table: " + name) << where();
  }

  void step_export() {
    if (sheets_.empty()) return;
    const std::string name = any_sheet();
    const Sheet& sheet = sheets_[name];
    std::vector<int> wanted;
    for (int f = 0; f < sheet.fields; ++f) {
      // Each field is exported with chance 3 in 4, and the field order is always shuffled.
      if (uniform(0, 3) != 0) wanted.push_back(f);
    }
    std::shuffle(wanted.begin(), wanted.end(), rng_);
    json columns = json::array();
    for (int f : wanted) columns.push_back(col(f));
    const bool all = uniform(0, 1) == 1;
    const bool quote_all = uniform(0, 1) == 1;
    const bool bom = uniform(0, 1) == 1;
    // Each pair holds the text sent as lineEnding, with backslash escapes, and the bytes expected
    // in the file.
    static const char* const kEndings[][2] = {{"\\r\\n", "\r\n"}, {"\\n", "\n"}, {"\\r", "\r"}};
    const int ending = uniform(0, 2);
    const auto limit = static_cast<std::uint64_t>(uniform(0, 30));
    const auto offset = static_cast<std::uint64_t>(uniform(0, 30));

    const auto live = sheet.live();
    std::vector<const Row*> rows = live;
    // With `all` set or limit 0 every live row is exported; otherwise only the offset/limit slice
    // is.
    if (!all && limit != 0) {
      const auto first = std::min<std::size_t>(offset, live.size());
      const auto last = std::min<std::size_t>(first + limit, live.size());
      rows.assign(live.begin() + static_cast<long>(first), live.begin() + static_cast<long>(last));
    }
    // The three bytes of the UTF-8 byte order mark.
    std::string expected = bom ? "\xEF\xBB\xBF" : "";
    for (const Row* row : rows) {
      for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (i > 0) expected += ',';
        const std::string text = sheet.cell(*row, wanted[i]).value_or("");
        // A field is quoted under quoteAll, or when it holds a comma, quote, CR or LF. Quotes
        // inside are doubled, so a"b becomes "a""b".
        const bool quote = quote_all || text.find_first_of(",\"\r\n") != std::string::npos;
        if (!quote) {
          expected += text;
          continue;
        }
        expected += '"';
        for (char c : text) expected += c == '"' ? std::string("\"\"") : std::string(1, c);
        expected += '"';
      }
      // Every row ends with the line ending, the last one included.
      expected += kEndings[ending][1];
    }
    // Seven file names are reused, so an export overwrites an earlier step's file.
    const std::string file = dir_.path() + "/out" + std::to_string(step_ % 7) + ".csv";
    EXPECT_EQ(call_ok("invoke_export", {{"filename", file},
                                        {"table", name},
                                        {"columns", columns},
                                        {"limit", limit},
                                        {"offset", offset},
                                        {"encoding", "UTF-8"},
                                        {"lineEnding", kEndings[ending][0]},
                                        {"quoteAll", quote_all},
                                        {"bom", bom},
                                        {"all", all}}),
              nullptr)
        << where();
    // The file is read only after the finish event.
    EXPECT_EQ(driver_.wait_event("emit-finish"), nullptr) << where();
    EXPECT_EQ(read_file(file), expected) << where() << " " << name;
  }

  // A switch onto the working database's own file has nothing to copy: it answers null and
  // every later answer must still match the model.
  void step_to_file() {
    // When a file is in use, 1 switch in 10 targets that same file.
    if (current_file_ && uniform(0, 9) == 0) {
      EXPECT_EQ(call_ok("invoke_to_file_base", {{"file", *current_file_}}), nullptr) << where();
      return;
    }
    std::string file;
    // Draws among three names until it gets one other than the current file, so the switch always
    // copies.
    do {
      file = dir_.path() + "/base" + std::to_string(uniform(0, 2)) + ".sqlite";
    } while (current_file_ && file == *current_file_);
    EXPECT_EQ(call_ok("invoke_to_file_base", {{"file", file}}), nullptr) << where();
    current_file_ = file;
  }

  void step_to_memory() {
    EXPECT_EQ(call_ok("invoke_to_memory_base", json::object()), nullptr) << where();
    current_file_.reset();
  }

  void step_rename() {
    if (sheets_.empty()) return;
    const std::string old_name = any_sheet();
    // 1 rename in 6, when there are two or more sheets, targets an existing sheet's name. Drawing
    // the same sheet twice falls through to a normal rename.
    if (sheets_.size() > 1 && uniform(0, 5) == 0) {
      std::string other = any_sheet();
      if (other != old_name) {
        EXPECT_EQ(call_err("invoke_table_name_change", {{"old", old_name}, {"new", other}}),
                  "there is already another table or index with this name: " + other)
            << where();
        return;
      }
    }
    static const char* const kStems[] = {"名前 ", "q\"uote ", "it's ", "plain_"};
    // The step number makes every new name distinct from earlier renames.
    const std::string new_name = kStems[uniform(0, 3)] + std::to_string(step_);
    EXPECT_EQ(call_ok("invoke_table_name_change", {{"old", old_name}, {"new", new_name}}), nullptr)
        << where();
    // Moving the map node re-keys the sheet without copying its rows.
    auto node = sheets_.extract(old_name);
    node.key() = new_name;
    sheets_.insert(std::move(node));
  }

  void step_console() {
    if (sheets_.empty()) {
      EXPECT_EQ(call_ok("invoke_query_console", {{"query", "SELECT 1 + 1"}}),
                json::parse(R"([["2"]])"))
          << where();
      return;
    }
    const std::string name = any_sheet();
    const Sheet& sheet = sheets_[name];
    // Counts live rows half of the time, and always when the sheet has no field or no row.
    if (sheet.fields == 0 || sheet.rows.empty() || uniform(0, 1) == 0) {
      EXPECT_EQ(call_ok("invoke_query_console",
                        {{"query", "SELECT count(*) FROM " + quote_identifier(name) +
                                       " WHERE deleted_at IS NULL"}}),
                one_cell(std::to_string(sheet.live().size())))
          << where();
      return;
    }
    const Row& row =
        sheet.rows[static_cast<std::size_t>(uniform(0, static_cast<int>(sheet.rows.size()) - 1))];
    const int field = uniform(0, sheet.fields - 1);
    // The query filters by id alone, so a deleted row still answers its stored cell.
    EXPECT_EQ(call_ok("invoke_query_console",
                      {{"query", "SELECT " + col(field) + " FROM " + quote_identifier(name) +
                                     " WHERE id = " + std::to_string(row.id)}}),
              one_cell(sheet.cell(row, field).value_or("")))
        << where();
  }

  std::mt19937_64 rng_;
  TempDir dir_;
  DriverProcess driver_;
  std::map<std::string, Sheet> sheets_;
  std::map<std::string, int> counts_;
  std::optional<std::string> current_file_;  // the working database's file, if any
  long step_ = 0;
};

TEST(Soak, RandomCommandsAgainstAModel) {
  // The seed is printed and flushed before the run, so it stays in the output even if the process
  // dies.
  std::printf("soak: seed %llu, %ld s\n", static_cast<unsigned long long>(g_seed), g_seconds);
  std::fflush(stdout);
  Soak soak(g_seed);
  soak.run(std::chrono::seconds(g_seconds));
}

}  // namespace

// InitGoogleTest removes its own flags from argv first, so only the soak options remain. Any other
// argument prints the usage and exits with 2.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  g_seed = std::random_device{}();
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
      g_seconds = std::strtol(argv[i] + 10, nullptr, 10);
    } else if (std::strncmp(argv[i], "--seed=", 7) == 0) {
      g_seed = std::strtoull(argv[i] + 7, nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds=N] [--seed=S]\n", argv[0]);
      return 2;
    }
  }
  return RUN_ALL_TESTS();
}
