// Placeholder until the body of invoke_table_name_change is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_table_name_change(DbManager&, const std::string&, const std::string&) {
  return Answer::reject("not built");
}

}  // namespace gridlark
