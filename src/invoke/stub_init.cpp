// Placeholder until the body of invoke_init is built; delete this file when it is.
#include "invoke/commands.h"

namespace gridlark {

Answer invoke_init() { return Answer::reject("not built"); }

}  // namespace gridlark
