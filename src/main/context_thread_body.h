// The body of the context thread: builds the application context from the configuration.
#pragma once

#include "webview/core/context.h"

namespace gridlark {

webview::AppContext context_thread_body();

}  // namespace gridlark
