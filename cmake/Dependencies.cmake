# External dependencies, each with the Debian package that provides it.

find_package(CURL QUIET)
if(NOT CURL_FOUND)
  message(FATAL_ERROR "libcurl development files not found: install the Debian package libcurl4-openssl-dev")
endif()

find_path(REXXSAA_INCLUDE_DIR rexxsaa.h)
find_library(REGINA_LIBRARY NAMES libregina.so regina NO_CACHE)
if(NOT REXXSAA_INCLUDE_DIR OR NOT REGINA_LIBRARY OR REGINA_LIBRARY MATCHES "\\.a$")
  message(FATAL_ERROR "Regina REXX development files (rexxsaa.h, shared libregina.so) not found: install the Debian package libregina3-dev")
endif()

# The interpreter's SAA API, linked as the shared library so that programs can load function libraries.
add_library(Regina::Regina SHARED IMPORTED)
set_target_properties(Regina::Regina PROPERTIES
  IMPORTED_LOCATION ${REGINA_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${REXXSAA_INCLUDE_DIR})

# The SAA types alone, for code that must not link an interpreter.
add_library(Regina::Headers INTERFACE IMPORTED)
set_target_properties(Regina::Headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${REXXSAA_INCLUDE_DIR})

# RapidJSON, header-only: the JSON parser and writer of the JSON functions.
find_path(RAPIDJSON_INCLUDE_DIR rapidjson/reader.h)
if(NOT RAPIDJSON_INCLUDE_DIR)
  message(FATAL_ERROR "RapidJSON headers not found: install the Debian package rapidjson-dev")
endif()
add_library(RapidJSON::RapidJSON INTERFACE IMPORTED)
set_target_properties(RapidJSON::RapidJSON PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${RAPIDJSON_INCLUDE_DIR})
