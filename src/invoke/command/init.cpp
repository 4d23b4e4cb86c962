// invoke_init: the paths the program was started with, for the interface to open at start.
// It touches no database and takes no lock; the command line is read again on every call.
#include <nlohmann/json.hpp>

#include <cstdio>

#include "common/process_arguments.h"
#include "invoke/command/program_switches.h"
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_init() {
  const auto arguments = process_arguments();
  nlohmann::json paths = nlohmann::json::array();
  // The first argument is the program's own path, never a file to open.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const auto& argument = arguments[i].text;
    // An argument that is not UTF-8 cannot travel as a JSON text; it is left out rather than
    // mangled into a path that names some other file, and the user is told which one.
    if (!argument) {
      std::fprintf(stderr,
                   "gridlark: command-line argument %zu (%s) is left out: it is not valid UTF-8, "
                   "so it cannot be passed on as a file path\n",
                   i, arguments[i].shown.c_str());
      std::fflush(stderr);
      continue;
    }
    if (is_program_switch(*argument)) continue;
    paths.push_back(*argument);
  }
  if (paths.empty()) return Answer::reject("引数にファイルパスを指定してください");
  return Answer::json(paths.dump());
}

}  // namespace gridlark
