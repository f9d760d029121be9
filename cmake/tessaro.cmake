# Build rules shared by every folder: compiler flags for the three kinds of build, the third-party
# libraries as imported targets, and the functions that folders use to declare libraries, tests and
# programs.
#
#   tessaro_library(name PURE a.cpp ... WINDOWS b.cpp ... HOST c.cpp ...
#                   LIBS lib ... WINDOWS_LIBS lib ... HOST_LIBS lib ...)
#     PURE sources compile in every build, WINDOWS sources only for Windows, HOST sources only in the
#     native build (memory-only stand-ins for what Windows provides). In the native build a library
#     without PURE or HOST sources is not made. LIBS are the libraries the library's own code calls in
#     every build, WINDOWS_LIBS and HOST_LIBS those it calls only in that kind of build (other tes_*
#     libraries, the system's, the third-party targets below); whoever links the library gets them
#     with it, so a program or test names only the libraries its own code calls.
#   tessaro_test(name PURE a_test.cpp ... WINDOWS b_test.cpp ... LIBS lib ... [GUI])
#     One GoogleTest executable and one CTest entry per build. Windows tests run through Wine.
#     GUI marks tests that open windows (they run under Xvfb; see scripts/run-tests.sh).
#   tessaro_fuzz_test(name WHAT text SEEDS seeds.cpp SEEDS_LIBS lib ... SOURCES a.cpp ... DEPENDS a.h ...
#                     MAX_LEN bytes)
#     A libFuzzer target and its corpus, in the native sanitizer build only (see the function).

set(TESSARO_WARNINGS -Wall -Wextra)

option(TESSARO_SANITIZE "Native build under AddressSanitizer and UBSan" ON)
if(TESSARO_NATIVE AND TESSARO_SANITIZE)
  set(TESSARO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${TESSARO_SANITIZE_FLAGS} -g)
  add_link_options(${TESSARO_SANITIZE_FLAGS})
endif()
if(TESSARO_NATIVE)
  add_compile_definitions(TESSARO_HOST=1)
  find_package(GTest REQUIRED)
  find_package(benchmark QUIET)
else()
  enable_language(RC)
  if(NOT TESSARO_DEPS OR NOT EXISTS "${TESSARO_DEPS}/lib/libraw.a")
    message(FATAL_ERROR "TESSARO_DEPS must name the built dependencies (scripts/build-deps.sh)")
  endif()
  include_directories(BEFORE SYSTEM "${TESSARO_DEPS}/include")
  add_compile_definitions(UNICODE _UNICODE NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601 LIBRAW_NODLL)
  add_link_options(-static)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Keep the x87 unit out of ordinary arithmetic so both builds round alike.
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
  set(GTEST_LIBS "${TESSARO_DEPS}/lib/libgtest.a")
  set(GTEST_MAIN_LIBS "${TESSARO_DEPS}/lib/libgtest_main.a")

  # The third-party libraries as imported targets, each carrying the libraries it calls itself.
  function(tessaro_import_library name file)
    add_library(${name} STATIC IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${TESSARO_DEPS}/lib/${file}")
    if(ARGN)
      set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${ARGN}")
    endif()
  endfunction()
  tessaro_import_library(ZLIB::ZLIB libz.a)
  tessaro_import_library(JPEG::JPEG libjpeg.a)
  tessaro_import_library(minizip::minizip libminizip.a ZLIB::ZLIB)
  # LibRaw reads JPEG-compressed raw data through libjpeg, swaps bytes with the sockets library's
  # htonl/ntohl, maps files with kernel32 and runs its loops on OpenMP threads.
  tessaro_import_library(LibRaw::LibRaw libraw.a JPEG::JPEG ws2_32 kernel32)
  set_target_properties(LibRaw::LibRaw PROPERTIES INTERFACE_LINK_OPTIONS -fopenmp)
  # The format plug-ins' libraries. libpng and libtiff inflate and deflate through our zlib; libtiff
  # reads and writes files through kernel32. libwebp keeps its colour conversion (sharpyuv) in a
  # library of its own from 1.3 on, inside libwebp.a before that.
  tessaro_import_library(PNG::PNG libpng16.a ZLIB::ZLIB)
  tessaro_import_library(TIFF::TIFF libtiff.a ZLIB::ZLIB kernel32)
  if(EXISTS "${TESSARO_DEPS}/lib/libsharpyuv.a")
    tessaro_import_library(WebP::SharpYuv libsharpyuv.a)
    tessaro_import_library(WebP::WebP libwebp.a WebP::SharpYuv)
  else()
    tessaro_import_library(WebP::WebP libwebp.a)
  endif()
  tessaro_import_library(WebP::Mux libwebpmux.a WebP::WebP)
endif()

include_directories("${PROJECT_SOURCE_DIR}")

# Paths that tests use, in the form the test's own platform reads: Wine maps Z: to the Unix root.
function(tessaro_platform_path out unix_path)
  if(TESSARO_NATIVE)
    set(${out} "${unix_path}" PARENT_SCOPE)
  else()
    string(REPLACE "/" "\\\\" p "${unix_path}")
    set(${out} "Z:${p}" PARENT_SCOPE)
  endif()
endfunction()

function(tessaro_library name)
  cmake_parse_arguments(L "" "" "PURE;WINDOWS;HOST;LIBS;WINDOWS_LIBS;HOST_LIBS" ${ARGN})
  set(srcs ${L_PURE})
  set(libs ${L_LIBS})
  if(TESSARO_NATIVE)
    list(APPEND srcs ${L_HOST})
    list(APPEND libs ${L_HOST_LIBS})
  else()
    list(APPEND srcs ${L_WINDOWS})
    list(APPEND libs ${L_WINDOWS_LIBS})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_library(${name} STATIC ${srcs})
  target_compile_options(${name} PRIVATE ${TESSARO_WARNINGS})
  if(libs)
    target_link_libraries(${name} PUBLIC ${libs})
  endif()
endfunction()

function(tessaro_test name)
  cmake_parse_arguments(T "GUI" "" "PURE;WINDOWS;LIBS" ${ARGN})
  set(srcs ${T_PURE})
  if(NOT TESSARO_NATIVE)
    list(APPEND srcs ${T_WINDOWS})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_compile_options(${name} PRIVATE ${TESSARO_WARNINGS})
  tessaro_platform_path(src_dir "${PROJECT_SOURCE_DIR}")
  tessaro_platform_path(bin_dir "${PROJECT_BINARY_DIR}")
  target_compile_definitions(${name} PRIVATE
    TESSARO_SOURCE_DIR="${src_dir}" TESSARO_BINARY_DIR="${bin_dir}")
  if(TESSARO_NATIVE)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gtest)
  else()
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE OFF)
    target_link_options(${name} PRIVATE -mconsole)
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${GTEST_MAIN_LIBS} ${GTEST_LIBS})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(T_GUI)
    set_tests_properties(${name} PROPERTIES LABELS gui)
  endif()
endfunction()

# The Windows system libraries a test's own code may call; static linking needs them named.
set(TESSARO_WIN32_LIBS
  comctl32 comdlg32 shell32 shlwapi ole32 oleaut32 uuid advapi32 gdi32 user32 kernel32 uxtheme version)

# A Windows GUI program with a wWinMain entry. LIBS: the libraries its own sources call.
function(tessaro_program name)
  cmake_parse_arguments(P "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} WIN32 ${P_SOURCES})
  target_compile_options(${name} PRIVATE ${TESSARO_WARNINGS})
  target_link_options(${name} PRIVATE -municode -mwindows)
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(P_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${P_OUTPUT_NAME})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/bin")
endfunction()

# A DLL of the Windows builds, written under OUTPUT_NAME (".dll" added) into OUTPUT_DIRECTORY (default:
# the folder of the CMakeLists that declares it), with the runtime linked in so that it loads from any
# folder. Used for the shipped plug-ins and core DLL (OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin or
# bin/Plugins, beside the programs) and for the stand-in DLLs of tests. Nothing is made natively.
function(tessaro_dll name)
  cmake_parse_arguments(D "" "OUTPUT_NAME;OUTPUT_DIRECTORY" "SOURCES;LIBS;DEFINES" ${ARGN})
  if(TESSARO_NATIVE)
    return()
  endif()
  add_library(${name} MODULE ${D_SOURCES})
  target_compile_options(${name} PRIVATE ${TESSARO_WARNINGS})
  target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  target_link_libraries(${name} PRIVATE ${D_LIBS})
  if(D_DEFINES)
    target_compile_definitions(${name} PRIVATE ${D_DEFINES})
  endif()
  if(NOT D_OUTPUT_NAME)
    set(D_OUTPUT_NAME ${name})
  endif()
  if(NOT D_OUTPUT_DIRECTORY)
    set(D_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME ${D_OUTPUT_NAME}
    LIBRARY_OUTPUT_DIRECTORY "${D_OUTPUT_DIRECTORY}")
endfunction()

# tessaro_fuzz_test: a libFuzzer target of the native sanitizer build (nothing elsewhere), in two tests.
#   <name>_seeds   runs the program made of SEEDS (linked with SEEDS_LIBS), which writes its seed inputs
#                  into <corpus>/seeds; it empties <corpus> first and makes <corpus>/found. <corpus> is
#                  the seeds program's name with "_seeds" made "_corpus", in the current build folder,
#                  and also the name of the test fixture that the setup test provides.
#   <name>         the target, compiled by clang from SOURCES (DEPENDS: the headers they include), runs
#                  for TESSARO_FUZZ_SECONDS on the corpus with inputs of up to MAX_LEN bytes.
# WHAT names the code under test in the build's messages. Sets <name>_CORPUS (the corpus folder) and
# <name>_FIXTURE (its fixture) in the caller, for further tests of the same corpus.
set(TESSARO_FUZZ_SECONDS 60 CACHE STRING "Seconds each fuzz test runs")
function(tessaro_fuzz_test name)
  cmake_parse_arguments(F "" "WHAT;SEEDS;MAX_LEN" "SEEDS_LIBS;SOURCES;DEPENDS" ${ARGN})
  if(NOT (TESSARO_NATIVE AND TESSARO_SANITIZE))
    return()
  endif()
  get_filename_component(seeds_program "${F_SEEDS}" NAME_WE)
  string(REGEX REPLACE "_seeds$" "_corpus" fixture "${seeds_program}")
  set(corpus "${CMAKE_CURRENT_BINARY_DIR}/${fixture}")
  set(${name}_CORPUS "${corpus}" PARENT_SCOPE)
  set(${name}_FIXTURE "${fixture}" PARENT_SCOPE)

  add_executable(${seeds_program} ${F_SEEDS})
  target_compile_options(${seeds_program} PRIVATE ${TESSARO_WARNINGS})
  target_link_libraries(${seeds_program} PRIVATE ${F_SEEDS_LIBS})
  add_test(NAME ${name}_seeds
    COMMAND sh -c "rm -rf '${corpus}' && mkdir -p '${corpus}/seeds' '${corpus}/found' && \"$0\" '${corpus}/seeds'"
            $<TARGET_FILE:${seeds_program}>)
  set_tests_properties(${name}_seeds PROPERTIES FIXTURES_SETUP ${fixture})

  find_program(TESSARO_CLANGXX NAMES clang++ clang++-14)
  if(NOT TESSARO_CLANGXX)
    message(STATUS "clang++ not found: the ${F_WHAT} fuzz test is left out")
    return()
  endif()
  set(sources "")
  foreach(source IN LISTS F_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE)
    list(APPEND sources "${source}")
  endforeach()
  set(fuzz_exe "${CMAKE_CURRENT_BINARY_DIR}/${name}")
  add_custom_command(OUTPUT ${fuzz_exe}
    COMMAND ${TESSARO_CLANGXX} -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=all -I${PROJECT_SOURCE_DIR} ${sources} -o ${fuzz_exe}
    DEPENDS ${sources} ${F_DEPENDS}
    COMMENT "Building the ${F_WHAT} fuzz target with clang")
  add_custom_target(${name}_build ALL DEPENDS ${fuzz_exe})
  add_test(NAME ${name}
    COMMAND ${fuzz_exe} -max_total_time=${TESSARO_FUZZ_SECONDS} -max_len=${F_MAX_LEN} -rss_limit_mb=2048
            -print_final_stats=1 ${corpus}/found ${corpus}/seeds)
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${fixture} TIMEOUT 600)
endfunction()
