// The application over a recording backend: which calls reach the invoke handler, which the
// layer's commands, what the capabilities refuse, events to listening windows only, window
// bookkeeping and the automation seam.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <thread>

#include "webview/core/app.h"

namespace webview {
namespace {

class FakeBackend final : public Backend {
 public:
  struct Record {
    BackendHost* host = nullptr;
    BackendOptions options;
    std::vector<WindowSpec> opened;
    std::vector<std::string> closed;
    std::map<std::string, std::string> titles;
    std::vector<std::string> focused;
    std::vector<std::tuple<std::string, std::string, std::string>> delivered;
    // Holds the work the application posts to its loop; nothing in it runs until the test calls
    // drain, so the test alone decides when the loop thread does its work.
    std::deque<std::function<void()>> tasks;
    // Guards tasks alone, because post is called from the worker threads of the tests that answer
    // or emit off the loop.
    std::mutex tasks_mutex;
    std::vector<FileDialogRequest> dialogs;
    PathsFn open_done;
    TextFn clipboard_done;
    std::string clipboard_written;
    // Stays at -1 until quit is called, so a test can tell a loop that never ended from one quit
    // with code 0.
    int quit_code = -1;
    std::string documents = "/home/u/Documents";
  };
  explicit FakeBackend(Record& record) : r_(record) {}

  // Keeps the host so the tests can play the platform's side directly: page messages, close
  // requests, closed windows, file drops and asset requests.
  Status start(const BackendOptions& options, BackendHost& host) override {
    r_.options = options;
    r_.host = &host;
    return Status::ok();
  }
  // Runs no loop: it only reports the loop as ready and returns, so the application's run comes
  // back and all later loop work happens when the test drains the queue.
  int run() override {
    r_.host->on_loop_ready();
    return 0;
  }
  void quit(int code) override { r_.quit_code = code; }
  // Queues without running, which is how the tests see that answers and events given on another
  // thread wait for the loop.
  void post(std::function<void()> task) override {
    std::lock_guard lock(r_.tasks_mutex);
    r_.tasks.push_back(std::move(task));
  }
  Status open_window(const WindowSpec& spec) override {
    // The label "broken" plays a platform that cannot make a web view; its error text is what the
    // page receives in WindowCommands.
    if (spec.label == "broken") return Status::error("no web view");
    r_.opened.push_back(spec);
    return Status::ok();
  }
  void close_window(const std::string& label) override { r_.closed.push_back(label); }
  void set_title(const std::string& label, const std::string& title) override {
    r_.titles[label] = title;
  }
  void focus(const std::string& label) override { r_.focused.push_back(label); }
  void deliver_event(const std::string& label, const std::string& event,
                     const std::string& payload) override {
    r_.delivered.emplace_back(label, event, payload);
  }
  // Leaves the dialog open: the request is recorded and its callback kept until the test calls
  // open_done. A second open dialog replaces the kept callback.
  void open_file_dialog(const std::string&, const FileDialogRequest& request,
                        PathsFn done) override {
    r_.dialogs.push_back(request);
    r_.open_done = std::move(done);
  }
  // Answers at once with a fixed path, so a save call is answered within the same call.
  void save_file_dialog(const std::string&, const FileDialogRequest& request,
                        TextFn done) override {
    r_.dialogs.push_back(request);
    done(std::string("/tmp/saved.csv"));
  }
  void message_dialog(const std::string&, const std::string&, const std::string&, bool,
                      BoolFn done) override {
    // Every message dialog is confirmed at once.
    done(true);
  }
  // Keeps the callback; the read is answered only when the test calls clipboard_done.
  void read_clipboard_text(TextFn done) override { r_.clipboard_done = std::move(done); }
  void write_clipboard_text(const std::string& text) override { r_.clipboard_written = text; }
  std::string documents_dir() override { return r_.documents; }
  std::string home_dir() override { return "/home/u"; }

 private:
  Record& r_;
};

// The managed state of the tests; start registers it with 41, so the first invoke_count answers 42
// and the next 43.
struct Counter {
  int value = 0;
};

// One configured window, main, with its size limits, and one capability that grants the listed
// permissions to main alone. Any other window, such as editor-sql, has no capability, so the
// layer's commands from it are refused while the program's commands are still handled.
// main_ends_app becomes close_ends_app of main.
AppContext test_context(bool main_ends_app = false) {
  AppContext context;
  context.identity = {"Gridlark", "0.7.0", "org.example.test"};
  WindowConfig main;
  main.label = "main";
  main.url = "index.html";
  main.title = "Gridlark";
  main.min_width = 800;
  main.min_height = 480;
  main.close_ends_app = main_ends_app;
  context.windows.push_back(main);
  // Clipboard writing and dialog|confirm are not in this list, which is what the refusals in
  // TheCapabilityGovernsTheLayersCommandsForMainOnly rely on.
  context.capabilities.push_back(
      {"main-capability",
       {"main"},
       {"core:app:default", "core:event:default", "core:path:default", "core:window:default",
        "plugin:window|set_title", "plugin:window|set_focus", "plugin:window|close",
        "plugin:webview|create_webview_window", "plugin:clipboard-manager|read_text",
        "plugin:dialog|open", "plugin:dialog|save"}});
  return context;
}

class AppRouting : public ::testing::Test {
 protected:
  // Builds an application with the clipboard and dialog plug-ins, the test's invoke handler, a
  // managed Counter and a setup hook, then runs it; because the fake run only reports the loop
  // ready, run returns and the test goes on with the built app.
  void start(bool automation = false, bool main_ends_app = false) {
    Builder builder;
    builder.plugin(clipboard_plugin());
    builder.plugin(dialog_plugin());
    // Notes command@window for each call that reaches it, unknown names included, so tests can see
    // which calls got past the layer; plug-in commands and unreadable requests do not show up
    // here.
    builder.invoke_handler([this](const InvokeCall& call, const LateReply& reply) {
      handled.push_back(std::string(call.command) + "@" + call.window);
      if (call.command == "invoke_echo") {
        reply(Reply::json(call.args.dump()));
      } else if (call.command == "invoke_fail") {
        reply(Reply::error("no such table: T1"));
      } else if (call.command == "invoke_count") {
        // Increments the managed Counter in place, so the value carries over from call to call.
        reply(Reply::json(std::to_string(++call.app.state<Counter>().value)));
      } else if (call.command == "invoke_later") {
        // Kept to be answered by the test, as a command thread would.
        const std::string tag = call.args.value("tag", "");
        // Registers what runs if the call's window closes before it is answered; the tag tells the
        // tests which call was given up.
        reply.on_abandoned([this, tag] { abandoned.push_back(tag); });
        // A copy of the reply is enough to answer the call later, and the tests answer through it
        // from other threads.
        taken.push_back(reply);
      } else if (call.command == "invoke_dropped") {
        // Taken and then lost without an answer.
      } else {
        // false tells the application this handler has no such command, and the application then
        // answers not found for it.
        return false;
      }
      // true claims the call, also for invoke_later, whose answer comes later, and for
      // invoke_dropped, which the application then rejects as not answered.
      return true;
    });
    // A second managed Counter would end the program, as ASecondManagedValueOfOneTypeIsFatal
    // shows.
    builder.manage(Counter{41});
    builder.setup([this](App& built) {
      // Records whether the configured window already exists when the setup hook runs.
      setup_saw_main = built.has_window("main");
      return Status::ok();
    });
    // The backend is handed over holding a reference to record, so record must outlive app.
    ASSERT_TRUE(builder
                    .build(test_context(main_ends_app), std::make_unique<FakeBackend>(record),
                           automation, app)
                    .is_ok());
    app->run();
  }

  // Sends a page call from `window` and runs the loop's tasks; answers the reply text if it
  // came by then.
  std::string call(const std::string& window, const std::string& text) {
    auto reply = std::make_shared<std::string>("<none>");
    record.host->on_message(window, text, [reply](std::string envelope) { *reply = envelope; });
    // Runs what the call posted to the loop, so answers given through the loop arrive before the
    // text is read.
    drain();
    return *reply;
  }
  // Sends a page call whose answer, whenever it comes, is noted in `answers` as
  // "<name>:<envelope>".
  void send(const std::string& window, const std::string& name, const std::string& cmd,
            const nlohmann::json& args) {
    // Does not drain: the named answers pile up in the order the page receives them, for the
    // ordering tests.
    record.host->on_message(
        window, nlohmann::json({{"cmd", cmd}, {"args", args}}).dump(),
        [this, name](std::string envelope) { answers.push_back(name + ":" + envelope); });
  }
  // Wraps the command and its arguments in the cmd and args object the page sends, serialized to
  // text.
  std::string call(const std::string& window, const std::string& cmd, const nlohmann::json& args) {
    return call(window, nlohmann::json({{"cmd", cmd}, {"args", args}}).dump());
  }
  // Takes one task at a time under the lock and runs it with the lock released, since a task may
  // post further tasks and std::mutex cannot be taken twice; tasks posted meanwhile run too, as
  // the loop ends only on an empty queue.
  void drain() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard lock(record.tasks_mutex);
        if (record.tasks.empty()) return;
        task = std::move(record.tasks.front());
        record.tasks.pop_front();
      }
      task();
    }
  }

  // Declared before app so it is destroyed after it: the backend inside app keeps a reference to
  // this record.
  FakeBackend::Record record;
  std::unique_ptr<App> app;
  std::vector<std::string> handled;
  // The replies invoke_later keeps, in the order the calls reached the handler.
  std::vector<LateReply> taken;
  std::vector<std::string> answers;
  std::vector<std::string> abandoned;
  bool setup_saw_main = false;
};

TEST_F(AppRouting, TheConfiguredWindowExistsBeforeTheSetupHook) {
  start();
  EXPECT_TRUE(setup_saw_main);
  ASSERT_EQ(record.opened.size(), 1u);
  const WindowSpec& main = record.opened[0];
  EXPECT_EQ(main.label, "main");
  // The configured url index.html is served from the application's own origin, so the window opens
  // at its root.
  EXPECT_EQ(main.url, "app://localhost/");
  // Width and height are not set in test_context, so 800 and 600 come from defaults, while the
  // minimums are taken from the configuration.
  EXPECT_EQ(main.width, 800);
  EXPECT_EQ(main.height, 600);
  EXPECT_EQ(main.min_width, 800);
  EXPECT_EQ(main.min_height, 480);
  EXPECT_TRUE(main.file_drop);
  // The page runtime, its label and the dialog plug-in's script are in the window's script.
  EXPECT_NE(main.init_script.find("window.__wvLabel = \"main\";"), std::string::npos);
  EXPECT_NE(main.init_script.find("window.__wv"), std::string::npos);
  EXPECT_NE(main.init_script.find("plugin:dialog|confirm"), std::string::npos);
  // The identity set in test_context reaches the backend's start options.
  EXPECT_EQ(record.options.app_name, "Gridlark");
  EXPECT_EQ(record.options.version, "0.7.0");
  EXPECT_EQ(record.options.app_id, "org.example.test");
}

TEST(AppAssets, EveryAnswerCarriesTheContentSecurityPolicy) {
  FakeBackend::Record record;
  AppContext context = test_context();
  context.content_security_policy = "default-src 'self'; script-src 'self'";
  std::unique_ptr<App> app;
  // Built but not run; asset requests are already answered.
  ASSERT_TRUE(Builder().build(context, std::make_unique<FakeBackend>(record), false, app).is_ok());
  // The test context embeds no page, so the answer is the not-found text, with the policy.
  const AssetResponse answer = record.host->on_asset("/index.html");
  EXPECT_EQ(answer.status, 404);
  using Header = std::pair<std::string, std::string>;
  EXPECT_EQ(
      answer.headers,
      (std::vector<Header>{{"Content-Security-Policy", "default-src 'self'; script-src 'self'"}}));

  FakeBackend::Record plain_record;
  std::unique_ptr<App> plain;
  ASSERT_TRUE(Builder()
                  .build(test_context(), std::make_unique<FakeBackend>(plain_record), false, plain)
                  .is_ok());
  // No policy is configured, so the 404 carries no header at all.
  EXPECT_TRUE(plain_record.host->on_asset("/index.html").headers.empty());
}

TEST_F(AppRouting, ProgramCommandsFromEveryWindowAndUnknownNames) {
  start();
  EXPECT_EQ(call("main", "invoke_echo", {{"a", 1}}), R"({"ok":{"a":1}})");
  // editor-sql was never opened and has no capability, yet the program's commands from it are
  // still handled.
  EXPECT_EQ(call("editor-sql", "invoke_echo", {{"b", "x"}}), R"({"ok":{"b":"x"}})");
  EXPECT_EQ(call("main", "invoke_fail", {}), R"({"err":"no such table: T1"})");
  // invoke_nothing reaches the handler, which declines it, so it appears in handled;
  // plugin:nothing|x and the malformed text do not.
  EXPECT_EQ(call("main", "invoke_nothing", {}), R"({"err":"Command invoke_nothing not found"})");
  EXPECT_EQ(call("main", "plugin:nothing|x", {}),
            R"({"err":"Command plugin:nothing|x not found"})");
  EXPECT_EQ(call("main", "{oops"), R"({"err":"malformed request: not JSON"})");
  EXPECT_EQ(handled, (std::vector<std::string>{"invoke_echo@main", "invoke_echo@editor-sql",
                                               "invoke_fail@main", "invoke_nothing@main"}));
}

TEST_F(AppRouting, ARequestNestedTooDeepIsRefusedAndTheChannelGoesOn) {
  start();
  // The echo handler prints its arguments, which recurses once per level.
  const std::string deep = R"({"cmd":"invoke_echo","args":{"a":)" + std::string(100000, '[') +
                           std::string(100000, ']') + "}}";
  // The nesting limit refuses the request while it is read, so the echo handler never prints it;
  // handled lists only the next call.
  EXPECT_EQ(call("main", deep), R"({"err":"malformed request: nested deeper than 256 levels"})");
  // The next request on the same channel is served normally.
  EXPECT_EQ(call("main", "invoke_echo", {{"a", 1}}), R"({"ok":{"a":1}})");
  EXPECT_EQ(handled, std::vector<std::string>{"invoke_echo@main"});
}

// The handler keeps a call and answers it from another thread: the page gets the answer only
// when the loop runs it, and the loop serves other calls meanwhile.
TEST_F(AppRouting, AHandlerAnswersLaterFromAnotherThread) {
  start();
  send("main", "slow", "invoke_later", {{"tag", "slow"}});
  drain();
  ASSERT_EQ(taken.size(), 1u);
  // The handler kept the reply, so the page has no answer yet.
  EXPECT_TRUE(answers.empty());
  // The loop serves another call while the first is pending.
  EXPECT_EQ(call("main", "invoke_echo", {{"a", 1}}), R"({"ok":{"a":1}})");
  std::thread worker([reply = taken[0]] {
    reply(Reply::json("[1,2]"));
    // Only the first answer reaches the page; the second is ignored.
    reply(Reply::json("\"a second answer counts for nothing\""));
  });
  worker.join();
  EXPECT_TRUE(answers.empty()) << "answered off the loop thread";
  drain();
  // The answer arrives only now that the loop has run the posted task.
  EXPECT_EQ(answers, std::vector<std::string>{R"(slow:{"ok":[1,2]})"});
  // An answered call is not reported as abandoned.
  EXPECT_TRUE(abandoned.empty());
}

// Answers reach their pages in the order in which they were given, whatever the order of the
// calls, and errors travel the same road.
TEST_F(AppRouting, LateAnswersArriveInTheOrderGiven) {
  start();
  // Opened first so that editor-sql is a live window for its call.
  call("main", "plugin:webview|create_webview_window", {{"label", "editor-sql"}});
  send("main", "a", "invoke_later", {{"tag", "a"}});
  send("editor-sql", "b", "invoke_later", {{"tag", "b"}});
  send("main", "c", "invoke_later", {{"tag", "c"}});
  drain();
  ASSERT_EQ(taken.size(), 3u);
  std::thread worker([this] {
    // Answered in the order 1, 0, 2, so the page sees b, a, c rather than a, b, c, the order in
    // which the calls were sent.
    taken[1](Reply::json("2"));
    taken[0](Reply::error("interrupted"));
    taken[2](Reply::null());
  });
  worker.join();
  drain();
  EXPECT_EQ(answers, (std::vector<std::string>{R"(b:{"ok":2})", R"(a:{"err":"interrupted"})",
                                               R"(c:{"ok":null})"}));
}

// The window closes while its call is under way: the handler is told at once, and the answer
// that comes later is dropped, while the other window's call is still answered.
TEST_F(AppRouting, ALateAnswerForAClosedWindowIsDropped) {
  start();
  call("main", "plugin:webview|create_webview_window", {{"label", "editor-sql"}});
  send("editor-sql", "query", "invoke_later", {{"tag", "query"}});
  send("main", "page", "invoke_later", {{"tag", "page"}});
  drain();
  ASSERT_EQ(taken.size(), 2u);
  // Closing the window runs the on_abandoned callback of its pending call right away, before any
  // answer is tried.
  record.host->on_window_closed("editor-sql");
  EXPECT_EQ(abandoned, std::vector<std::string>{"query"});
  std::thread worker([this] {
    // taken[0] is the editor-sql call, whose answer goes nowhere; taken[1] belongs to main and is
    // delivered.
    taken[0](Reply::json("\"too late\""));
    taken[1](Reply::json("\"page\""));
  });
  worker.join();
  drain();
  EXPECT_EQ(answers, std::vector<std::string>{R"(page:{"ok":"page"})"});
  // A window of the same label opened afterwards gets nothing meant for the old one.
  call("main", "plugin:webview|create_webview_window", {{"label", "editor-sql"}});
  // The old call is answered again once a new editor-sql window exists: nothing reaches the new
  // page, and the abandoned callback does not run a second time.
  taken[0](Reply::json("\"later still\""));
  drain();
  EXPECT_EQ(answers.size(), 1u);
  EXPECT_EQ(abandoned.size(), 1u);
}

// A call that the handler took and then lost is rejected, not left pending for good.
TEST_F(AppRouting, ACallTakenAndNeverAnsweredIsRejected) {
  start();
  // The handler returned true without keeping its reply; once that reply is gone the application
  // answers with this error within the same drain.
  EXPECT_EQ(call("main", "invoke_dropped", {}),
            R"({"err":"the call of invoke_dropped was not answered"})");
}

TEST_F(AppRouting, ManagedStateReachesTheHandler) {
  start();
  // Registered as 41, so one increment answers 42.
  EXPECT_EQ(call("main", "invoke_count", {}), R"({"ok":42})");
  EXPECT_EQ(call("main", "invoke_count", {}), R"({"ok":43})");
}

TEST(AppBuilderDeath, ASecondManagedValueOfOneTypeIsFatal) {
  // The statement runs in a child process, which the second manage of a Counter must end with this
  // message.
  EXPECT_DEATH(
      {
        Builder builder;
        builder.manage(Counter{1});
        builder.manage(Counter{2});
      },
      "a managed value of this type is already registered");
}

TEST_F(AppRouting, TheCapabilityGovernsTheLayersCommandsForMainOnly) {
  start();
  // The version comes from the identity in test_context.
  EXPECT_EQ(call("main", "plugin:app|version", {}), R"({"ok":"0.7.0"})");
  EXPECT_EQ(
      call("main", "plugin:clipboard-manager|write_text", {{"text", "x"}}),
      R"({"err":"Command plugin:clipboard-manager|write_text not allowed for window \"main\""})");
  // The refusal comes before the backend is touched.
  EXPECT_TRUE(record.clipboard_written.empty());
  EXPECT_EQ(call("main", "plugin:dialog|confirm", {{"message", "x"}}),
            R"({"err":"Command plugin:dialog|confirm not allowed for window \"main\""})");
  // editor-sql has no capability, so even a command main may use is refused for it.
  EXPECT_EQ(call("editor-sql", "plugin:app|version", {}),
            R"({"err":"Command plugin:app|version not allowed for window \"editor-sql\""})");
  // Outside automation the automation commands do not exist.
  EXPECT_EQ(call("main", "plugin:automation|script_dialog", {{"kind", "open"}}),
            R"({"err":"Command plugin:automation|script_dialog not found"})");
}

TEST_F(AppRouting, WindowCommands) {
  start();
  // set_title acts on the calling window, main.
  EXPECT_EQ(call("main", "plugin:window|set_title", {{"title", "Gridlark v0.7.0"}}),
            R"({"ok":null})");
  EXPECT_EQ(record.titles["main"], "Gridlark v0.7.0");
  // Arguments are checked before the backend is called.
  EXPECT_EQ(call("main", "plugin:window|set_title", {}), R"({"err":"missing required key title"})");
  EXPECT_EQ(call("main", "plugin:webview|create_webview_window",
                 {{"label", "editor-sql"},
                  {"url", "/editor/sql"},
                  {"title", "SQL"},
                  {"width", 800},
                  {"height", 480}}),
            R"({"ok":null})");
  ASSERT_EQ(record.opened.size(), 2u);
  EXPECT_EQ(record.opened[1].url, "app://localhost/editor/sql");
  EXPECT_EQ(record.opened[1].width, 800);
  EXPECT_EQ(record.opened[1].height, 480);
  EXPECT_NE(record.opened[1].init_script.find("window.__wvLabel = \"editor-sql\";"),
            std::string::npos);
  // Labels are unique among open windows.
  EXPECT_EQ(call("main", "plugin:webview|create_webview_window", {{"label", "editor-sql"}}),
            R"({"err":"a window labelled \"editor-sql\" already exists"})");
  // A URL outside the application is refused.
  EXPECT_EQ(call("main", "plugin:webview|create_webview_window",
                 {{"label", "w3"}, {"url", "https://example.com/"}}),
            R"({"err":"invalid args `url`: expected a path of the application"})");
  // The backend's failure is passed on to the page, and no window is recorded for it.
  EXPECT_EQ(call("main", "plugin:webview|create_webview_window", {{"label", "broken"}}),
            R"({"err":"no web view"})");
  // Lists only the windows that opened, in order of opening, each with its current title.
  EXPECT_EQ(
      call("main", "plugin:window|get_all_windows", {}),
      R"({"ok":[{"label":"main","title":"Gridlark v0.7.0"},{"label":"editor-sql","title":"SQL"}]})");
  EXPECT_EQ(call("main", "plugin:window|set_focus", {{"label", "editor-sql"}}), R"({"ok":null})");
  EXPECT_EQ(record.focused, std::vector<std::string>{"editor-sql"});
  // A label with no window is an error, and nothing is focused.
  EXPECT_EQ(call("main", "plugin:window|set_focus", {{"label", "nope"}}),
            R"({"err":"no window labelled nope"})");
}

TEST_F(AppRouting, ClosingTheLastWindowEndsTheLoop) {
  start();
  call("main", "plugin:webview|create_webview_window", {{"label", "editor-sql"}});
  // main does not end the program here, since close_ends_app is false by default in test_context,
  // so the loop goes on while editor-sql is open.
  record.host->on_window_closed("main");
  EXPECT_EQ(record.quit_code, -1);
  EXPECT_FALSE(app->has_window("main"));
  record.host->on_window_closed("editor-sql");
  // The last window has closed, so the loop is ended with code 0.
  EXPECT_EQ(record.quit_code, 0);
}

// A window whose page listens to the close request stays open and its page is told; the page
// then closes it by command. A window marked to end the program takes every other one along.
TEST_F(AppRouting, CloseRequestsGoToAListeningPageWhichClosesByCommand) {
  start(false, /*main_ends_app=*/true);
  call("main", "plugin:webview|create_webview_window", {{"label", "editor-sql"}});
  // true lets the close go ahead; it is also given for a label that names no window.
  EXPECT_TRUE(record.host->on_close_requested("editor-sql"));  // its page does not listen
  EXPECT_TRUE(record.host->on_close_requested("gone"));

  // The listen call answers with the handler id the page gave.
  EXPECT_EQ(call("main", "plugin:event|listen",
                 {{"event", std::string(kCloseRequestedEvent)}, {"handler", 3}}),
            R"({"ok":3})");
  // main's page now listens, so the close is held back and the page is told with a null payload.
  EXPECT_FALSE(record.host->on_close_requested("main"));
  ASSERT_EQ(record.delivered.size(), 1u);
  EXPECT_EQ(
      record.delivered[0],
      std::make_tuple(std::string("main"), std::string(kCloseRequestedEvent), std::string("null")));
  EXPECT_TRUE(record.closed.empty());

  // window|close is refused for editor-sql, which has no capability.
  EXPECT_EQ(call("editor-sql", "plugin:window|close", {}),
            R"({"err":"Command plugin:window|close not allowed for window \"editor-sql\""})");
  EXPECT_EQ(call("main", "plugin:window|close", {{"label", "nope"}}),
            R"({"err":"no window labelled nope"})");
  // Not drained: the answer reaches the page first, and the window is closed later by a task on
  // the loop.
  send("main", "close", "plugin:window|close", {});
  EXPECT_EQ(answers, std::vector<std::string>{R"(close:{"ok":null})"});
  EXPECT_TRUE(record.closed.empty());  // only after the answer has gone
  drain();
  EXPECT_EQ(record.closed, std::vector<std::string>{"main"});
  // main was built with close_ends_app, so its closing ends the loop even though another window
  // remains.
  record.host->on_window_closed("main");
  EXPECT_EQ(record.quit_code, 0);  // the console window is still open
}

TEST_F(AppRouting, EventsGoToListeningWindowsInOrderFromAnyThread) {
  start();
  call("main", "plugin:webview|create_webview_window", {{"label", "editor-sql"}});
  // Handler id 7 is what unlisten later takes as eventId.
  EXPECT_EQ(call("main", "plugin:event|listen", {{"event", "emit-open"}, {"handler", 7}}),
            R"({"ok":7})");
  // Handler ids are numbers; a string is refused.
  EXPECT_EQ(call("main", "plugin:event|listen", {{"event", "emit-open"}, {"handler", "x"}}),
            R"({"err":"invalid args `handler`: expected a handler id"})");

  std::thread worker([this] {
    // Emitted off the loop thread; each emit is posted and runs when the loop next drains.
    app->emit("emit-open", "\"T1\"");
    app->emit("emit-first", "null");  // nobody listens
    app->emit("emit-open", "\"T2\"");
  });
  worker.join();
  EXPECT_TRUE(record.delivered.empty()) << "delivered off the loop thread";
  drain();
  using Delivered = std::tuple<std::string, std::string, std::string>;
  // Only main listens, so editor-sql gets nothing; the two events arrive in the order emitted, and
  // emit-first goes to no window.
  EXPECT_EQ(record.delivered, (std::vector<Delivered>{{"main", "emit-open", "\"T1\""},
                                                      {"main", "emit-open", "\"T2\""}}));

  EXPECT_EQ(call("main", "plugin:event|unlisten", {{"event", "emit-open"}, {"eventId", 7}}),
            R"({"ok":null})");
  app->emit("emit-open", "\"T3\"");
  drain();
  // After unlisten, T3 is delivered to no window.
  EXPECT_EQ(record.delivered.size(), 2u);
}

TEST_F(AppRouting, FileDropsGoToTheirWindowOnly) {
  start();
  call("main", "plugin:webview|create_webview_window", {{"label", "editor-sql"}});
  // Only main listens for drops, so the drop on editor-sql is not delivered.
  call("main", "plugin:event|listen", {{"event", std::string(kFileDropEvent)}, {"handler", 1}});
  record.host->on_file_drop("main", {"/tmp/a.csv", "/tmp/b c.csv"});
  record.host->on_file_drop("editor-sql", {"/tmp/x.csv"});
  ASSERT_EQ(record.delivered.size(), 1u);
  EXPECT_EQ(std::get<0>(record.delivered[0]), "main");
  EXPECT_EQ(std::get<1>(record.delivered[0]), "webview://file-drop");
  // The payload is an object with the dropped paths in order, a space in a path kept as is.
  EXPECT_EQ(nlohmann::json::parse(std::get<2>(record.delivered[0])),
            nlohmann::json({{"paths", {"/tmp/a.csv", "/tmp/b c.csv"}}}));
}

TEST_F(AppRouting, DialogsAnswerLater) {
  start();
  std::string reply = "<none>";
  record.host->on_message("main",
                          R"({"cmd":"plugin:dialog|open","args":{"multiple":true,
                              "filters":[{"name":"CSV","extensions":["csv"]}],"title":"t"}})",
                          [&reply](std::string e) { reply = e; });
  // The open dialog is still waiting, so there is no answer yet.
  EXPECT_EQ(reply, "<none>");
  ASSERT_EQ(record.dialogs.size(), 1u);
  EXPECT_TRUE(record.dialogs[0].multiple);
  ASSERT_EQ(record.dialogs[0].filters.size(), 1u);
  EXPECT_EQ(record.dialogs[0].filters[0].extensions, std::vector<std::string>{"csv"});
  // Answering the kept callback answers the page at once, without draining; with multiple set, the
  // paths come as a list.
  record.open_done(std::vector<std::string>{"/tmp/a.csv", "/tmp/b.csv"});
  EXPECT_EQ(reply, R"({"ok":["/tmp/a.csv","/tmp/b.csv"]})");

  // Cancelled: null; a single selection: one path.
  record.host->on_message("main", R"({"cmd":"plugin:dialog|open","args":{}})",
                          [&reply](std::string e) { reply = e; });
  // nullopt stands for a cancelled dialog.
  record.open_done(std::nullopt);
  EXPECT_EQ(reply, R"({"ok":null})");
  record.host->on_message("main", R"({"cmd":"plugin:dialog|open","args":{}})",
                          [&reply](std::string e) { reply = e; });
  // Without multiple, the one selected path comes as a string, not a list.
  record.open_done(std::vector<std::string>{"/tmp/one.csv"});
  EXPECT_EQ(reply, R"({"ok":"/tmp/one.csv"})");

  // The fake save dialog answers at once, so the call returns the chosen path.
  EXPECT_EQ(call("main", "plugin:dialog|save", {{"defaultPath", "/tmp/x.csv"}}),
            R"({"ok":"/tmp/saved.csv"})");
  EXPECT_EQ(record.dialogs.back().default_path, "/tmp/x.csv");
  // A filter without extensions is refused before any dialog is shown.
  EXPECT_EQ(call("main", "plugin:dialog|open", {{"filters", {{{"name", "x"}}}}}),
            R"({"err":"invalid args `filters`: expected [{name, extensions}]"})");
  EXPECT_EQ(call("main", "plugin:dialog|open", {{"multiple", "yes"}}),
            R"({"err":"invalid args `multiple`: expected a bool"})");
}

TEST_F(AppRouting, ClipboardAndDocumentsFolder) {
  start();
  std::string reply = "<none>";
  // The request has no args key at all and is still accepted.
  record.host->on_message("main", R"({"cmd":"plugin:clipboard-manager|read_text"})",
                          [&reply](std::string e) { reply = e; });
  EXPECT_EQ(reply, "<none>");
  // The text reaches the page when the backend answers, its tabs and newlines escaped in the JSON.
  record.clipboard_done(std::string("a\tb\n1\t2"));
  EXPECT_EQ(reply, R"({"ok":"a\tb\n1\t2"})");

  EXPECT_EQ(call("main", "plugin:path|resolve_directory", {{"directory", "Document"}}),
            R"({"ok":"/home/u/Documents"})");
  // With no documents folder known, the Document directory falls back to the home folder.
  record.documents.clear();
  EXPECT_EQ(call("main", "plugin:path|resolve_directory", {{"directory", "Document"}}),
            R"({"ok":"/home/u"})");
  EXPECT_EQ(call("main", "plugin:path|resolve_directory", {{"directory", "Attic"}}),
            R"({"err":"unknown directory Attic"})");
}

TEST_F(AppRouting, AutomationScriptsDialogsWithoutCapability) {
  start(/*automation=*/true);
  // Under automation the first window comes when the driver's session asks for it.
  EXPECT_TRUE(record.opened.empty());
  // The driver's request opens main and answers its label; the setup hook has run by the time it
  // returns.
  EXPECT_EQ(record.host->on_automation_view(), "main");
  EXPECT_TRUE(setup_saw_main);
  // A second request gives the same window and opens no other.
  EXPECT_EQ(record.host->on_automation_view(), "main");
  EXPECT_EQ(record.opened.size(), 1u);

  // Each scripted answer is kept for the next dialog of its kind.
  EXPECT_EQ(call("main", "plugin:automation|script_dialog",
                 {{"kind", "save"}, {"answer", "/tmp/scripted.csv"}}),
            R"({"ok":null})");
  EXPECT_EQ(
      call("main", "plugin:automation|script_dialog", {{"kind", "clipboard"}, {"answer", "x"}}),
      R"({"ok":null})");
  // Only known dialog kinds can be scripted.
  EXPECT_EQ(call("main", "plugin:automation|script_dialog", {{"kind", "door"}}),
            R"({"err":"unknown dialog kind door"})");
  // The scripted path answers the save dialog in place of the backend.
  EXPECT_EQ(call("main", "plugin:dialog|save", {{"defaultPath", "a.csv"}}),
            R"({"ok":"/tmp/scripted.csv"})");
  EXPECT_TRUE(record.dialogs.empty()) << "a scripted answer must not show the dialog";
  // The clipboard read takes the scripted text instead of asking the backend.
  EXPECT_EQ(call("main", "plugin:clipboard-manager|read_text", {}), R"({"ok":"x"})");
  // Nothing scripted any more: the real dialog again.
  EXPECT_EQ(call("main", "plugin:dialog|save", {}), R"({"ok":"/tmp/saved.csv"})");
  // Every dialog request is listed in order with its kind and the args it was given, scripted or
  // not.
  EXPECT_EQ(
      call("main", "plugin:automation|dialog_requests", {}),
      R"({"ok":[{"args":{"defaultPath":"a.csv"},"kind":"save"},{"args":{},"kind":"clipboard"},{"args":{},"kind":"save"}]})");
  // The capability still holds for everything else.
  EXPECT_EQ(
      call("main", "plugin:clipboard-manager|write_text", {{"text", "x"}}),
      R"({"err":"Command plugin:clipboard-manager|write_text not allowed for window \"main\""})");
}

TEST(AppBuild, AnUnknownPermissionFailsTheBuild) {
  FakeBackend::Record record;
  AppContext context = test_context();
  // Appends a permission name that matches no known permission.
  context.capabilities[0].permissions.push_back("core:window:typo");
  std::unique_ptr<App> app;
  const Status built =
      Builder().build(std::move(context), std::make_unique<FakeBackend>(record), false, app);
  ASSERT_FALSE(built.is_ok());
  // The error names both the capability and the unknown permission.
  EXPECT_EQ(built.message(), "capability main-capability: unknown permission core:window:typo");
  // A failed build leaves app empty.
  EXPECT_EQ(app, nullptr);
}

}  // namespace
}  // namespace webview
