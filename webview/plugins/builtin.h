// The layer's own plug-ins, registered in every application: app, window, webview, event
// and path; and the automation commands, registered only when a driver runs the program.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "webview/core/plugin.h"

namespace webview {

inline constexpr std::string_view kAutomationPluginName = "automation";

std::vector<std::unique_ptr<Plugin>> builtin_plugins();
std::unique_ptr<Plugin> automation_plugin();

// A plug-in made of a name, an optional page script and a command table.
class TablePlugin final : public Plugin {
 public:
  TablePlugin(std::string name, std::map<std::string, CommandFn> commands, std::string script = {})
      : name_(std::move(name)), commands_(std::move(commands)), script_(std::move(script)) {}
  std::string name() const override { return name_; }
  std::string init_script() const override { return script_; }
  void commands(std::map<std::string, CommandFn>& out) override { out = commands_; }

 private:
  std::string name_;
  std::map<std::string, CommandFn> commands_;
  std::string script_;
};

}  // namespace webview
