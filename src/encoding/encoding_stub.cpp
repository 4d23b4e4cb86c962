// Placeholder until the decoders and encoders are built; delete this file when they are.
#include "encoding/encoding.h"

namespace gridlark::encoding {

void decode(Encoding, std::string_view bytes, std::string& out) { out.append(bytes); }
void encode(Encoding, std::string_view text, std::string& out) { out.append(text); }

}  // namespace gridlark::encoding
