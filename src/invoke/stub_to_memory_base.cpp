// Placeholder until the body of invoke_to_memory_base is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_to_memory_base(DbManager&) { return Answer::reject("not built"); }

}  // namespace gridlark
