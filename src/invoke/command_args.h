// The typed arguments of the commands, as the dispatcher extracts them from the request.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gridlark {

// One condition of a page query; the page query checks the operator and the value form.
struct Filter {
  std::string column;
  std::string op;  // "=", "<>", "LIKE", ">" or "<"
  std::string value;
};

// Column name → "asc" or "desc". Unordered as far as callers are concerned: the interface
// sends at most one entry.
using OrderBy = std::map<std::string, std::string>;

struct SelectArgs {
  std::string table;
  std::vector<std::string> columns;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
  OrderBy order;
  std::vector<Filter> filters;
};

// The optional keys stay absent (nullopt) here; the export applies its defaults.
struct ExportArgs {
  std::string filename;
  std::string table;
  std::vector<std::string> columns;
  std::uint64_t limit = 0;
  std::uint64_t offset = 0;
  std::optional<std::string> encoding;
  std::optional<std::string> line_ending;
  std::optional<bool> quote_all;
  std::optional<bool> bom;
  std::optional<bool> all;
  // The rows of the page as the grid shows it (its sort, filters, offset and size), in that
  // order; used instead of limit and offset when `all` is false.
  std::optional<std::vector<std::int64_t>> ids;
};

}  // namespace gridlark
