# Turns the two index files of the encoding standard into a C++ source of (pointer, code point)
# pairs, in index order, so that the tables never drift from the committed data.
# Run as: cmake -DJIS0208=<file> -DJIS0212=<file> -DOUTPUT=<file.cpp> -P generate_index_tables.cmake

function(emit_index name file out_var)
  # Only the data lines: "<pointer><TAB>0x<code point><TAB>...". Comments start with '#'.
  file(STRINGS "${file}" lines REGEX "^ *[0-9]+\t0x[0-9A-Fa-f]+")
  set(body "const IndexEntry k${name}Entries[] = {\n")
  set(count 0)
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^ *([0-9]+)\t(0x[0-9A-Fa-f]+)" _ "${line}")
    string(APPEND body "    {${CMAKE_MATCH_1}, ${CMAKE_MATCH_2}},\n")
    math(EXPR count "${count} + 1")
  endforeach()
  if(count EQUAL 0)
    message(FATAL_ERROR "no index entries found in ${file}")
  endif()
  string(APPEND body "};\n\nstd::span<const IndexEntry> ${name}_entries() { return k${name}Entries; }\n\n")
  set(${out_var} "${body}" PARENT_SCOPE)
endfunction()

emit_index(jis0208 "${JIS0208}" jis0208_body)
emit_index(jis0212 "${JIS0212}" jis0212_body)

set(text "// Generated from the committed index files by generate_index_tables.cmake; do not edit.\n")
string(APPEND text "#include \"encoding/index_entries.h\"\n\nnamespace gridlark::encoding {\n\n")
string(APPEND text "namespace {\n\n${jis0208_body}${jis0212_body}}  // namespace\n\n")
string(APPEND text "std::span<const IndexEntry> jis0208_index() { return jis0208_entries(); }\n")
string(APPEND text "std::span<const IndexEntry> jis0212_index() { return jis0212_entries(); }\n\n")
string(APPEND text "}  // namespace gridlark::encoding\n")

# Rewrite only on change so that a re-run does not force a rebuild of the core.
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
