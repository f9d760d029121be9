# Language files and the build settings of the language module; included from shared/CMakeLists.txt.
#
# The keep list of the translation holds four names of the maker, set per build (empty by default):
#   -DTESSARO_KEEP_COMPANY=... -DTESSARO_KEEP_FULL_NAME=... -DTESSARO_KEEP_SURNAME=... -DTESSARO_KEEP_BRAND=...
set(TESSARO_KEEP_COMPANY "" CACHE STRING "Maker's company name, never translated")
set(TESSARO_KEEP_FULL_NAME "" CACHE STRING "Maker's full name, never translated")
set(TESSARO_KEEP_SURNAME "" CACHE STRING "Maker's surname, never translated")
set(TESSARO_KEEP_BRAND "" CACHE STRING "Further brand word of the maker, never translated")

# The compile definitions that carry the four names into the keep list (lang_table.cpp).
function(tessaro_lang_keep_definitions out)
  set(defs "")
  foreach(name COMPANY FULL_NAME SURNAME BRAND)
    list(APPEND defs "TESSARO_KEEP_${name}=\"${TESSARO_KEEP_${name}}\"")
  endforeach()
  set(${out} "${defs}" PARENT_SCOPE)
endfunction()

if(TARGET tes_shared)
  tessaro_lang_keep_definitions(keep_defs)
  set_source_files_properties("${CMAKE_CURRENT_SOURCE_DIR}/lang_table.cpp"
    PROPERTIES COMPILE_DEFINITIONS "${keep_defs}")
endif()

# The shipped language files go to <build>/bin/Language beside the programs.
if(NOT TESSARO_NATIVE)
  file(GLOB lang_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_LIST_DIR}/*.lang")
  foreach(f IN LISTS lang_files)
    get_filename_component(n "${f}" NAME)
    configure_file("${f}" "${PROJECT_BINARY_DIR}/bin/Language/${n}" COPYONLY)
  endforeach()
endif()
