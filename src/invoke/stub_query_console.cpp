// Placeholder until the body of invoke_query_console is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_query_console(DbManager&, const std::string&) { return Answer::reject("not built"); }

}  // namespace gridlark
