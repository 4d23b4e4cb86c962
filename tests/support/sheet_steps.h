// Short steps that the sheet command tests repeat: make a sheet and wait until it is built,
// run console SQL, ask for a page.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/driver_process.h"

namespace gridlark::test {

// Creates a sheet through invoke_create_sheet and waits for its "emit-open".
inline std::string built_sheet(DriverProcess& driver, unsigned fields, unsigned rows) {
  const auto name = driver.ok("invoke_create_sheet", {{"column", fields}, {"record", rows}});
  EXPECT_TRUE(name.is_string());
  const auto opened = driver.wait_event("emit-open");
  EXPECT_EQ(opened, name);
  return name.is_string() ? name.get<std::string>() : std::string();
}

// The rows a console query answers (each an array of strings); fails the test on rejection.
inline nlohmann::json console(DriverProcess& driver, const std::string& sql) {
  return driver.ok("invoke_query_console", {{"query", sql}});
}

// The request of invoke_select with the grid's defaults for the keys not given.
inline nlohmann::json page_args(const std::string& table, nlohmann::json columns,
                                unsigned long long offset = 0, unsigned long long limit = 0,
                                nlohmann::json order = nlohmann::json::object(),
                                nlohmann::json filters = nlohmann::json::array()) {
  return {{"table", table}, {"columns", std::move(columns)}, {"offset", offset},
          {"limit", limit}, {"order", std::move(order)},     {"filters", std::move(filters)}};
}

}  // namespace gridlark::test
