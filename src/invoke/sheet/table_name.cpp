/*
 * Builds a new sheet table name: "T" followed by eight characters picked uniformly from the 62
 * letters and digits in kAlphabet.
 */
#include "invoke/sheet/table_name.h"

#include <random>
#include <string_view>

namespace gridlark {

std::string new_table_name() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static constexpr int kLength = 8;
  // Each thread has its own generator, seeded once from random_device on its first call, so
  // concurrent callers share no generator state.
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string name = "T";
  for (int i = 0; i < kLength; ++i) name += kAlphabet[pick(generator)];
  return name;
}

}  // namespace gridlark
