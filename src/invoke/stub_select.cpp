// Placeholder until the body of invoke_select is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_select(DbManager&, const SelectArgs&) { return Answer::reject("not built"); }

}  // namespace gridlark
