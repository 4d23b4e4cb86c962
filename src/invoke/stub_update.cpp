// Placeholder until the body of invoke_update is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_update(DbManager&, const std::string&, const std::vector<std::string>&) {
  return Answer::reject("not built");
}

}  // namespace gridlark
