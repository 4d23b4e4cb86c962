// Files as people write them in Japanese, for the tests of the import's encoding decision:
// ordinary text, names in half-width katakana (as bank and legacy systems write them), cells
// of nothing but kanji, files of one or two cells, a long file, each in UTF-8, Shift_JIS and
// EUC-JP, and each also with a byte or a few written by another program (a Latin-1 ©, é or ÿ)
// in its first line or a later one.
#pragma once

#include <string>
#include <vector>

#include "encoding/encoding.h"

namespace gridlark::test {

struct JapaneseFile {
  // The shape and where its stray bytes are, for failure messages.
  std::string what;
  encoding::Encoding encoding;
  // The file's bytes, lines ended by CR LF.
  std::string bytes;
  // Each line's cells as they read back in the file's encoding: as written, with each stray
  // byte as that encoding decodes it.
  std::vector<std::vector<std::string>> cells;
};

// Every shape in every one of the three encodings with every placement of stray bytes.
std::vector<JapaneseFile> japanese_files();

// `utf8` written in `e` by the program's own encoder.
std::string encoded(encoding::Encoding e, const std::string& utf8);

const char* encoding_name(encoding::Encoding e);

}  // namespace gridlark::test
