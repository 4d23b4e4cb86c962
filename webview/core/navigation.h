// Pages may only ever show the application's own scheme: a dropped file, a link or a script
// that leads elsewhere is refused. about:blank stays allowed because the automation driver
// opens it while a session starts.
#pragma once

#include <string_view>

namespace webview {

bool navigation_allowed(std::string_view uri) noexcept;

}  // namespace webview
