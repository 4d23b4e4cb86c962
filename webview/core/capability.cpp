/*
 * Turns configured capabilities into a flat set of (window label, command) pairs and answers
 * admission checks against it. make expands each permission through the fixed table of default
 * sets, or accepts it as a single command name, then pairs every resulting command with every
 * window of the same capability; admits is then one set lookup.
 */
#include "webview/core/capability.h"

#include <map>

namespace webview {

namespace {

// Built on first use; std::less<> lets find take a string_view without building a string.
const std::map<std::string, std::vector<std::string>, std::less<>>& default_sets() {
  static const std::map<std::string, std::vector<std::string>, std::less<>> kSets = {
      {"core:app:default", {"plugin:app|version", "plugin:app|name"}},
      {"core:event:default",
       {"plugin:event|listen", "plugin:event|unlisten", "plugin:event|emit",
        "plugin:event|emit_to"}},
      {"core:image:default", {}},
      {"core:menu:default", {}},
      {"core:path:default", {"plugin:path|resolve_directory"}},
      {"core:resources:default", {}},
      {"core:tray:default", {}},
      {"core:webview:default", {"plugin:webview|get_all_webviews"}},
      {"core:window:default", {"plugin:window|get_all_windows", "plugin:window|title"}},
  };
  return kSets;
}

// Only the outline is checked: "plugin:app|version" passes, while "plugin:app|" and "core:foo" do
// not.
bool is_command_name(std::string_view name) {
  return name.starts_with("plugin:") && name.find('|') != std::string_view::npos &&
         name.back() != '|';
}

}  // namespace

const std::vector<std::string>* default_set_commands(std::string_view set_name) {
  const auto& sets = default_sets();
  const auto it = sets.find(set_name);
  return it == sets.end() ? nullptr : &it->second;
}

Status CapabilityRules::make(const std::vector<Capability>& capabilities, CapabilityRules& out) {
  // Filled in a local so that out keeps its old value when a permission is rejected.
  CapabilityRules rules;
  for (const auto& capability : capabilities) {
    std::vector<std::string> commands;
    for (const auto& permission : capability.permissions) {
      if (const auto* set = default_set_commands(permission)) {
        commands.insert(commands.end(), set->begin(), set->end());
      } else if (is_command_name(permission)) {
        commands.push_back(permission);
      } else {
        return Status::error("capability " + capability.identifier + ": unknown permission " +
                             permission);
      }
    }
    // A capability with no windows grants nothing; a pair listed by several capabilities is stored
    // once.
    for (const auto& window : capability.windows) {
      for (const auto& command : commands) rules.allowed_.emplace(window, command);
    }
  }
  out = std::move(rules);
  return Status::ok();
}

bool CapabilityRules::admits(std::string_view window, std::string_view command) const {
  return allowed_.find(std::pair<std::string, std::string>(window, command)) != allowed_.end();
}

std::string CapabilityRules::refusal(std::string_view window, std::string_view command) {
  return "Command " + std::string(command) + " not allowed for window \"" + std::string(window) +
         "\"";
}

}  // namespace webview
