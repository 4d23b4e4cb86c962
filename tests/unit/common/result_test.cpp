// A Result carries either its value, movable out without a copy, or the error Status of the
// step that failed, unchanged.
#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gridlark {
namespace {

Result<std::unique_ptr<int>> make(bool fail) {
  if (fail) return Status::error("no room for the value");
  return std::make_unique<int>(7);
}

TEST(Result, CarriesAMoveOnlyValueOrTheErrorOfTheStepThatFailed) {
  Result<std::unique_ptr<int>> good = make(false);
  ASSERT_TRUE(good);
  EXPECT_TRUE(good.status().is_ok());
  std::unique_ptr<int> taken = std::move(good).value();
  EXPECT_EQ(*taken, 7);

  Result<std::unique_ptr<int>> bad = make(true);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.status().message(), "no room for the value");
}

TEST(Result, AnOkStatusIsNotAnErrorToCarry) {
  EXPECT_DEATH({ Result<std::string> r{Status::ok()}; }, "must carry an error");
}

}  // namespace
}  // namespace gridlark
