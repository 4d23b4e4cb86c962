# The host's header-only JSON library for the mingw cross build: an include folder that holds
# only nlohmann/, linked to the host's headers, so the compiler never sees the rest of
# /usr/include.
set(_gridlark_json_include ${CMAKE_BINARY_DIR}/mingw-json-include)
if(NOT EXISTS ${_gridlark_json_include}/nlohmann/json.hpp)
  file(MAKE_DIRECTORY ${_gridlark_json_include})
  file(CREATE_LINK /usr/include/nlohmann ${_gridlark_json_include}/nlohmann SYMBOLIC)
endif()
if(NOT TARGET nlohmann_json::nlohmann_json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${_gridlark_json_include})
endif()
set(nlohmann_json_FOUND TRUE)
