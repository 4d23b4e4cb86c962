// How the core reaches the interface: events sent to every window. The program's web-view
// layer and the command driver each provide one; the core never sees a window otherwise.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace gridlark {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Sends `event` with `payload_json` (a JSON text, "null" for none) to every window. Callable
  // from any thread; delivery happens later on the window thread, in the order of the calls.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// The calling window, handed to the workers that a command starts.
using WindowRef = std::shared_ptr<EventSink>;

}  // namespace gridlark
