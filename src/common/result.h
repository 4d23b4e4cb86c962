// A value or the Status that explains why there is none: the return type of functions that
// compute something and can fail, so that neither the value nor the error travels through an
// out-parameter. `std::optional` stays the type of "declined" (nothing to do, no error).
#pragma once

#include <optional>
#include <type_traits>
#include <utility>

#include "common/fatal.h"
#include "common/status.h"

namespace gridlark {

template <typename T>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<T, Status>, "a Result of a Status is a Status");

 public:
  Result(T value)
      : value_(std::move(value)), status_(Status::ok()) {}  // NOLINT: implicit by design
  Result(Status error) : status_(std::move(error)) {        // NOLINT: implicit by design
    require(!status_.is_ok(), "a Result made from a Status must carry an error");
  }

  bool is_ok() const { return value_.has_value(); }
  explicit operator bool() const { return is_ok(); }
  const Status& status() const { return status_; }

  // The value; calling these on an error is a broken invariant.
  T& value() & {
    require(is_ok(), "value() of a failed Result");
    return *value_;
  }
  const T& value() const& {
    require(is_ok(), "value() of a failed Result");
    return *value_;
  }
  T&& value() && {
    require(is_ok(), "value() of a failed Result");
    return std::move(*value_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace gridlark
