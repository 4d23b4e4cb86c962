// Which of the layer's own commands ("plugin:<plugin>|<command>") a window may call. A
// capability names window labels and permissions; a permission is either one command name or
// one of the layer's default sets ("core:window:default", ...). A request is admitted when
// one capability lists the window's label and, through its permissions, the command. The
// program's own commands are not subject to capabilities.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "webview/core/status.h"

namespace webview {

struct Capability {
  std::string identifier;
  std::vector<std::string> windows;      // exact labels
  std::vector<std::string> permissions;  // command names or default-set names
};

// The commands a default set stands for; empty for a name that is not a default set. Sets
// whose facility the layer does not have (menus, tray, images) stand for no command.
const std::vector<std::string>* default_set_commands(std::string_view set_name);

class CapabilityRules {
 public:
  // Expands every permission; an unknown default-set name or a name that is neither a set
  // nor a command ("plugin:...|...") is an error, so a typo in the configuration does not
  // silently allow nothing.
  static Status make(const std::vector<Capability>& capabilities, CapabilityRules& out);

  bool admits(std::string_view window, std::string_view command) const;

  // The refusal that the page receives.
  static std::string refusal(std::string_view window, std::string_view command);

 private:
  std::set<std::pair<std::string, std::string>, std::less<>> allowed_;  // (window, command)
};

}  // namespace webview
