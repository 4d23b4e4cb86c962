// Placeholder until the body of invoke_open is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_open(DbManager&, WindowRef, const std::string&) {
  return Answer::reject("not built");
}

}  // namespace gridlark
