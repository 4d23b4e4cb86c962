// Switches that the program itself understands on its command line (for instance the one that
// lets a WebDriver session drive the window). They are not paths to open, so invoke_init leaves
// them out of its answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace gridlark {

// Replaces the registered switches; called once at start-up, before the first command.
void set_program_switches(std::vector<std::string> switches);

// True when `argument` is exactly one of the registered switches.
bool is_program_switch(std::string_view argument);

}  // namespace gridlark
