// Guarded by a mutex although start-up registers before any command runs: the driver and tests
// may register while a worker of an earlier test is still about.
#include "invoke/command/program_switches.h"

#include <algorithm>
#include <mutex>
#include <utility>

namespace gridlark {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::string> switches;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void set_program_switches(std::vector<std::string> switches) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.switches = std::move(switches);
}

bool is_program_switch(std::string_view argument) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return std::any_of(r.switches.begin(), r.switches.end(),
                     [&](const std::string& known) { return known == argument; });
}

}  // namespace gridlark
