// An event sink for tests that link the core directly: it records every event it is given as
// "<event> <payload>", from whichever thread sends it.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "invoke/event_sink.h"

namespace gridlark::test {

struct RecordingEvents : EventSink {
  // The hook, when set, runs on the emitting thread after the event is recorded, with the
  // sink's lock released so that it may call back into the core.
  void emit(std::string_view event, std::string payload) override {
    {
      std::lock_guard lock(mutex);
      seen.push_back(std::string(event) + " " + payload);
    }
    if (hook) hook(event);
  }
  std::vector<std::string> all() {
    std::lock_guard lock(mutex);
    return seen;
  }
  std::mutex mutex;
  std::vector<std::string> seen;
  std::function<void(std::string_view)> hook;
};

}  // namespace gridlark::test
