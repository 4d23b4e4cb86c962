// Placeholder until the body of invoke_remove is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_remove(DbManager&, const std::string&) { return Answer::reject("not built"); }

}  // namespace gridlark
