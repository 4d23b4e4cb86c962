/*
 * Serializes a TablePage into the JSON object answered for a select: the total, the page's cells,
 * the ids, ordinals and stored ordinals in row order, and the filtered total.
 */
#include "invoke/page/select.h"
#include "invoke/sql/json_text.h"

namespace gridlark {

std::string respond_select_page(const TablePage& page) {
  std::string json;
  // Room for the cells plus about 48 characters per row across the three number arrays, so most
  // pages append without regrowing.
  json.reserve(page.data.size() + page.ids.size() * 48 + 64);
  json.append("{\"total\":");
  json.append(std::to_string(page.total));
  json.append(",\"data\":");
  // The cells are already a JSON array text, built by RowReader, and go in without re-encoding.
  json.append(page.data);
  json.append(",\"ids\":[");
  for (std::size_t i = 0; i < page.ids.size(); ++i) {
    if (i > 0) json.push_back(',');
    json.append(std::to_string(page.ids[i]));
  }
  json.append("],\"ordinals\":[");
  for (std::size_t i = 0; i < page.ordinals.size(); ++i) {
    if (i > 0) json.push_back(',');
    append_json_double(json, page.ordinals[i]);
  }
  json.append("],\"storedOrdinals\":[");
  for (std::size_t i = 0; i < page.stored_ordinals.size(); ++i) {
    if (i > 0) json.push_back(',');
    // A row whose ordinal column held neither an integer nor a real has no stored ordinal and is
    // written as null.
    if (page.stored_ordinals[i]) {
      append_json_double(json, *page.stored_ordinals[i]);
    } else {
      json.append("null");
    }
  }
  json.append("],\"filteredTotal\":");
  json.append(std::to_string(page.filtered_total));
  json.append("}");
  return json;
}

}  // namespace gridlark
