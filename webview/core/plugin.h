// Plug-ins add commands named "plugin:<name>|<command>" and, optionally, a script that runs
// in every page before the page's own scripts.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "webview/core/reply.h"

namespace webview {

class App;

struct CommandCall {
  App& app;
  const std::string& window;   // label of the calling window
  std::string_view command;    // the full name
  const nlohmann::json& args;  // always an object
};

// Answers the page; may be called later (after a dialog closed), exactly once.
using Respond = std::function<void(Reply)>;
using CommandFn = std::function<void(const CommandCall&, Respond)>;

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  virtual std::string init_script() const { return {}; }
  // Fills `out` with the plug-in's commands, keyed by the name after the "|".
  virtual void commands(std::map<std::string, CommandFn>& out) = 0;
};

// Reading arguments: each answers the value or, through `error`, the text of the rejection.
std::optional<std::string> string_arg(const nlohmann::json& args, std::string_view key,
                                      std::string& error);
std::optional<std::string> optional_string_arg(const nlohmann::json& args, std::string_view key,
                                               std::string& error);

// The plug-ins that a program registers by choice.
std::unique_ptr<Plugin> clipboard_plugin();  // "clipboard-manager"
std::unique_ptr<Plugin> dialog_plugin();     // "dialog"

}  // namespace webview
