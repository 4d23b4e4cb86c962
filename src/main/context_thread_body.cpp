/*
 * Only forwards to build_app_context, which app_main runs on the big-stack thread.
 */
#include "main/context_thread_body.h"

#include "config/app_context.h"

namespace gridlark {

webview::AppContext context_thread_body() { return build_app_context(); }

}  // namespace gridlark
