// Admission of the layer's own commands, the channel's text form, navigation and page
// addresses.
#include <gtest/gtest.h>

#include "webview/core/capability.h"
#include "webview/core/channel_codec.h"
#include "webview/core/context.h"
#include "webview/core/navigation.h"

namespace webview {
namespace {

// The program's configuration, as the capability list of its main window.
CapabilityRules program_rules() {
  CapabilityRules rules;
  // Each entry gives a capability name, the window labels it covers and its permissions; make
  // fills `rules` through the out-parameter and reports a bad permission as a non-ok Status.
  const Status made = CapabilityRules::make(
      {{"main-capability",
        {"main"},
        {"core:app:default", "core:event:default", "core:image:default", "core:menu:default",
         "core:path:default", "core:resources:default", "core:tray:default", "core:webview:default",
         "core:window:default", "plugin:window|set_title", "plugin:window|set_focus",
         "plugin:webview|create_webview_window", "plugin:clipboard-manager|read_text",
         "plugin:dialog|open", "plugin:dialog|save"}}},
      rules);
  // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
  // return void.
  EXPECT_TRUE(made.is_ok());
  return rules;
}

TEST(Capability, AdmissionByWindowAndCommand) {
  const CapabilityRules rules = program_rules();
  struct Case {
    const char* window;
    const char* command;
    bool admitted;
  };
  // The `core:*:default` sets grant more than their names show (app version, event listen and
  // unlisten, path resolving, listing windows), while each `plugin:x|y` entry grants only that one
  // command.
  const Case cases[] = {
      {"main", "plugin:app|version", true},
      {"main", "plugin:window|set_title", true},
      {"main", "plugin:window|get_all_windows", true},
      {"main", "plugin:window|set_focus", true},
      {"main", "plugin:webview|create_webview_window", true},
      {"main", "plugin:event|listen", true},
      {"main", "plugin:event|unlisten", true},
      {"main", "plugin:path|resolve_directory", true},
      {"main", "plugin:dialog|open", true},
      {"main", "plugin:dialog|save", true},
      {"main", "plugin:clipboard-manager|read_text", true},
      // Not granted: writing the clipboard and the dialog plug-in's boxes.
      {"main", "plugin:clipboard-manager|write_text", false},
      {"main", "plugin:dialog|message", false},
      {"main", "plugin:dialog|confirm", false},
      {"main", "plugin:dialog|ask", false},
      {"main", "plugin:automation|script_dialog", false},
      // The console window has no capability at all.
      {"editor-sql", "plugin:app|version", false},
      {"editor-sql", "plugin:event|listen", false},
      {"editor-sql", "plugin:dialog|save", false},
      // Labels are exact.
      {"Main", "plugin:app|version", false},
      {"main ", "plugin:app|version", false},
  };
  // Streaming the window and command into the failure message shows which row failed.
  for (const auto& c : cases) {
    EXPECT_EQ(rules.admits(c.window, c.command), c.admitted) << c.window << " " << c.command;
  }
}

TEST(Capability, UnknownPermissionsAreErrors) {
  CapabilityRules rules;
  // These cover an unknown default set, a name without the `plugin:` prefix, an empty command
  // after the bar, and a bare word.
  for (const char* bad : {"core:window:everything", "window|set_title", "plugin:window|", "x"}) {
    const Status made = CapabilityRules::make({{"c", {"main"}, {bad}}}, rules);
    ASSERT_FALSE(made.is_ok()) << bad;
    // The message names the capability and repeats the permission exactly as it was written.
    EXPECT_EQ(made.message(), std::string("capability c: unknown permission ") + bad);
  }
}

// refusal is static, so the text can be checked without any rules; the window label is quoted and
// the command is not.
TEST(Capability, RefusalNamesCommandAndWindow) {
  EXPECT_EQ(CapabilityRules::refusal("editor-sql", "plugin:app|version"),
            "Command plugin:app|version not allowed for window \"editor-sql\"");
}

TEST(ChannelCodec, ParsesRequests) {
  ChannelRequest request;
  // args stays a JSON object that handlers can index by key.
  ASSERT_TRUE(parse_request(R"({"cmd":"invoke_info","args":{"table":"Tabc"}})", request).is_ok());
  EXPECT_EQ(request.command, "invoke_info");
  EXPECT_EQ(request.args, nlohmann::json({{"table", "Tabc"}}));

  // A missing args and an explicit null both become an empty object, so handlers always receive an
  // object.
  ASSERT_TRUE(parse_request(R"({"cmd":"invoke_init"})", request).is_ok());
  EXPECT_EQ(request.args, nlohmann::json::object());
  ASSERT_TRUE(parse_request(R"({"cmd":"invoke_init","args":null})", request).is_ok());
  EXPECT_EQ(request.args, nlohmann::json::object());
}

TEST(ChannelCodec, RejectsMalformedRequests) {
  struct Case {
    const char* text;
    const char* error;
  };
  // Checks run in this order: parse, top-level object, string `cmd`, then object `args`.
  const Case cases[] = {
      {"", "malformed request: not JSON"},
      {"{", "malformed request: not JSON"},
      {"[1]", "malformed request: not an object"},
      {R"({"args":{}})", "malformed request: no command name"},
      {R"({"cmd":5})", "malformed request: no command name"},
      {R"({"cmd":"x","args":[1]})", "malformed request: args must be an object"},
      {R"({"cmd":"x","args":"a"})", "malformed request: args must be an object"},
  };
  for (const auto& c : cases) {
    ChannelRequest request;
    const Status parsed = parse_request(c.text, request);
    ASSERT_FALSE(parsed.is_ok()) << c.text;
    EXPECT_EQ(parsed.message(), c.error) << c.text;
  }
}

TEST(ChannelCodec, RefusesNestingDeeperThanTheLimit) {
  // For example, nested(3) gives "[[[]]]", which is three levels deep.
  const auto nested = [](std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
  };
  const std::string too_deep = "malformed request: nested deeper than 256 levels";
  struct Case {
    std::string text;
    std::string error;  // "" when the request is taken
  };
  // The limit covers every member, not only args. In the accepted case, the outer object, the args
  // object and 254 arrays make exactly 256 levels, while a bare nested(257) goes one level past
  // it.
  const Case cases[] = {
      {R"({"cmd":"x","args":{"a":)" + nested(100000) + "}}", too_deep},
      {R"({"cmd":"x","other":)" + nested(100000) + "}", too_deep},
      {nested(257), too_deep},
      {R"({"cmd":"x","args":{"a":)" + nested(254) + "}}", ""},
      // Brackets inside strings, escaped quotes included, are text.
      {R"({"cmd":"x","args":{"a":"\")" + nested(100000) + R"("}})", ""},
      // Unbalanced closing brackets are left to the parser.
      {"]]]]", "malformed request: not JSON"},
  };
  for (const auto& c : cases) {
    ChannelRequest request;
    const Status parsed = parse_request(c.text, request);
    // Only the first 60 characters are printed, so a failure does not dump a 200000-character
    // request.
    EXPECT_EQ(parsed.is_ok() ? std::string() : parsed.message(), c.error) << c.text.substr(0, 60);
  }
}

TEST(ChannelCodec, EncodesReplies) {
  // The JSON text of Reply::json is placed under "ok" verbatim, and an empty text becomes null.
  EXPECT_EQ(encode_reply(Reply::json(R"({"total":3,"ids":[1]})")),
            R"({"ok":{"total":3,"ids":[1]}})");
  EXPECT_EQ(encode_reply(Reply::null()), R"({"ok":null})");
  EXPECT_EQ(encode_reply(Reply::json("")), R"({"ok":null})");
  EXPECT_EQ(encode_reply(Reply::error("near \"x\": syntax error")),
            R"({"err":"near \"x\": syntax error"})");
  EXPECT_EQ(encode_reply(Reply::error("引数にファイルパスを指定してください")),
            "{\"err\":\"引数にファイルパスを指定してください\"}");
  // Broken UTF-8 in an error text (from a file name, say) still gives valid JSON.
  const auto broken = nlohmann::json::parse(encode_reply(Reply::error("bad \xff byte")));
  EXPECT_TRUE(broken["err"].is_string());
  EXPECT_EQ(command_not_found("foo"), "Command foo not found");
}

TEST(Navigation, OnlyTheApplicationsScheme) {
  for (const char* ok :
       {"app://localhost/", "app://localhost/editor/sql", "APP://localhost/", "about:blank"}) {
    EXPECT_TRUE(navigation_allowed(ok)) << ok;
  }
  // Plain http is refused even on localhost, and a single slash after app: does not count as the
  // application's scheme.
  for (const char* refused : {"file:///tmp/a.csv", "https://example.com/", "http://localhost/",
                              "about:config", "javascript:alert(1)", "", "app:/"}) {
    EXPECT_FALSE(navigation_allowed(refused)) << refused;
  }
}

TEST(AppUrl, PagesResolveOnTheApplicationsOrigin) {
  EXPECT_EQ(app_url("index.html"), "app://localhost/");
  EXPECT_EQ(app_url("/index.html"), "app://localhost/");
  EXPECT_EQ(app_url("/editor/sql"), "app://localhost/editor/sql");
  EXPECT_EQ(app_url("docs/index.html"), "app://localhost/docs/");
  EXPECT_EQ(app_url("/"), "app://localhost/");
  EXPECT_EQ(app_url("app://localhost/x"), "app://localhost/x");
}

}  // namespace
}  // namespace webview
