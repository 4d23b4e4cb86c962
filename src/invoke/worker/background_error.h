// Background work does not fail silently: a worker whose work fails writes the error to
// standard error and sends "emit-error" to every window with
// {"table": <table or null>, "file": <path or null>, "message": <text>}.
#pragma once

#include <optional>
#include <string>

#include "invoke/event_sink.h"

namespace gridlark {

void report_background_error(EventSink& window, const std::optional<std::string>& table,
                             const std::optional<std::string>& file, const std::string& message);

}  // namespace gridlark
