// The program's entry point: assembles the application from the web-view layer and runs its
// event loop until the last window closes.
//
// The command line carries the paths of files to open (invoke_init reads them) and one
// switch of its own: --automation lets a WebDriver session drive the window and opens the
// test seam of the dialogs; it changes nothing else.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "common/fatal.h"
#include "db_manager/db_manager.h"
#include "invoke/command/program_switches.h"
#include "invoke/export/running_exports.h"
#include "main/context_thread.h"
#include "main/context_thread_body.h"
#include "main/program_bridge.h"
#include "main/setup_hook.h"
#include "webview/core/app.h"
#include "webview/gtk/gtk_backend.h"

namespace {

constexpr const char* kAutomationSwitch = "--automation";

bool has_switch(int argc, char** argv, const char* name) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], name) == 0) return true;
  }
  return false;
}

[[noreturn]] void app_main(int argc, char** argv) {
  gridlark::set_program_switches({kAutomationSwitch});
  const bool automation = has_switch(argc, argv, kAutomationSwitch);

  webview::Builder builder;
  builder.plugin(webview::clipboard_plugin());
  builder.plugin(webview::dialog_plugin());
  builder.invoke_handler(gridlark::invoke_program_command);
  builder.manage(gridlark::DbManager{});
  gridlark::ProgramEvents events;
  const std::shared_ptr<gridlark::AppEventSink> sink = events.sink;
  builder.manage(std::move(events));
  builder.manage(gridlark::ProgramCommands{});
  builder.setup(gridlark::setup_hook);

  webview::AppContext context;
  gridlark::run_on_big_stack("build-context", gridlark::kContextThreadStack,
                             [&context] { context = gridlark::context_thread_body(); });

  std::unique_ptr<webview::App> app;
  if (webview::Status built =
          builder.build(std::move(context), webview::make_gtk_backend(), automation, app);
      !built) {
    gridlark::fatal("error while running the application: " + built.message());
  }
  sink->attach(app.get());
  app->state<gridlark::ProgramCommands>().thread =
      std::make_shared<gridlark::CommandThread>(app->state<gridlark::DbManager>());
  const int code = app->run();
  // An export still being written is stopped rather than cut off, so that no hidden temporary
  // file is left beside its target; the window that closed asked the user first.
  gridlark::stop_running_exports(std::chrono::seconds(3));
  // Detached workers may still be running and emitting: the process ends here, at once,
  // without destroying the application under them.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) { app_main(argc, argv); }
