// Fuzzed values written as SQL literals and run through the console command on a fresh
// database; the answer must be valid JSON of one row of strings, each the console's form of
// its value: NULL as "", integers in decimal, reals in positional digits that read back to the
// same double, text as sent (ill-formed UTF-8 replaced), blobs as "[1, 2]".
#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "db_manager/db_manager.h"
#include "db_manager/sqlite_handles.h"
#include "fuzz_check.h"
#include "invoke/commands.h"
#include "invoke/sql/statement_rules.h"

namespace {

using gridlark::fuzz::check;

enum class Kind { null, integer, real, text, blob };

struct Column {
  Kind kind;
  std::string literal;
  std::string expected;  // for reals: unused, the answer is checked by reading it back
  double real = 0;       // for reals: the value SQLite itself reads from the literal
};

// SQLite's own reading of a real literal: its decimal conversion may differ from strtod in the
// last bit for long literals, and the console can only write what SQLite holds.
double sqlite_real(gridlark::DbManager& db, const std::string& literal) {
  auto locked = db.conn->lock();
  sqlite3_stmt* raw = nullptr;
  const std::string sql = "SELECT " + literal;
  check(sqlite3_prepare_v2(locked.db(), sql.c_str(), -1, &raw, nullptr) == SQLITE_OK,
        "a real literal compiles");
  gridlark::StatementHandle stmt(raw);
  check(sqlite3_step(stmt.get()) == SQLITE_ROW, "a real literal gives a row");
  return sqlite3_column_double(stmt.get(), 0);
}

std::string sql_literal(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out.push_back(c);
    if (c == '\'') out.push_back('\'');
  }
  return out + "'";
}

Column make_column(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0:
      return {Kind::null, "NULL", "", 0};
    case 1: {
      const auto value = in.ConsumeIntegral<std::int64_t>();
      // The literal of the smallest integer overflows; SQLite reads it as a real.
      const std::string literal = value == std::numeric_limits<std::int64_t>::min()
                                      ? "(-9223372036854775807 - 1)"
                                      : "(" + std::to_string(value) + ")";
      return {Kind::integer, literal, std::to_string(value), 0};
    }
    case 2: {
      double value = in.ConsumeFloatingPoint<double>();
      if (std::isnan(value)) value = 0.5;
      char text[64];
      if (std::isinf(value)) {
        std::snprintf(text, sizeof text, "%s", value > 0 ? "9e999" : "-9e999");
      } else {
        std::snprintf(text, sizeof text, "%.17e", value);
      }
      return {Kind::real, "(" + std::string(text) + ")", "", value};
    }
    case 3: {
      std::string text = in.ConsumeRandomLengthString(64);
      // A NUL ends the statement text for SQLite's tokenizer; keep the literal whole.
      for (char& c : text) {
        if (c == '\0') c = '0';
      }
      return {Kind::text, sql_literal(text), gridlark::to_valid_utf8(text), 0};
    }
    default: {
      const std::string bytes = in.ConsumeRandomLengthString(16);
      std::string literal = "X'";
      std::string expected = "[";
      char hex[3];
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::snprintf(hex, sizeof hex, "%02X", byte);
        literal += hex;
        if (i > 0) expected += ", ";
        expected += std::to_string(byte);
      }
      // An empty blob literal is a blob of no bytes.
      return {Kind::blob, literal + "'", expected + "]", 0};
    }
  }
}

bool positional(const std::string& text) {
  if (text == "inf" || text == "-inf") return true;
  std::size_t i = text.rfind('-', 0) == 0 ? 1 : 0;
  bool digits = false;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      digits = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return digits && text.back() != '.';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static gridlark::DbManager db;
  FuzzedDataProvider in(data, size);
  std::vector<Column> columns;
  const int count = in.ConsumeIntegralInRange<int>(1, 8);
  std::string sql = "SELECT ";
  for (int i = 0; i < count; ++i) {
    columns.push_back(make_column(in));
    if (columns.back().kind == Kind::real)
      columns.back().real = sqlite_real(db, columns.back().literal);
    if (i > 0) sql += ", ";
    sql += columns.back().literal;
  }
  const auto answer = gridlark::invoke_query_console(db, sql);
  check(answer.ok, "a SELECT of literals is answered");
  const auto rows = nlohmann::json::parse(answer.body, nullptr, false);
  check(!rows.is_discarded(), "the answer is valid JSON");
  check(
      rows.is_array() && rows.size() == 1 && rows[0].is_array() && rows[0].size() == columns.size(),
      "one row with one value per column");
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const auto& cell = rows[0][i];
    check(cell.is_string(), "every value is a string");
    const auto& text = cell.get_ref<const std::string&>();
    const auto& column = columns[i];
    if (column.kind != Kind::real) {
      check(text == column.expected, "the console's form of the value");
      continue;
    }
    check(positional(text), "a real is written in positional digits");
    const double back = text == "inf"    ? std::numeric_limits<double>::infinity()
                        : text == "-inf" ? -std::numeric_limits<double>::infinity()
                                         : std::strtod(text.c_str(), nullptr);
    check(back == column.real, "a real reads back to the same double");
  }
  return 0;
}
