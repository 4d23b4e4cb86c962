// Placeholder until the body of invoke_info is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_info(DbManager&, const std::string&) { return Answer::reject("not built"); }

}  // namespace gridlark
