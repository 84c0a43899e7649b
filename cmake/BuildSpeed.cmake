# What keeps a cold build (no compiler cache, as on a new CI machine) short.
# Each lever can be switched off on its own to compare or to chase a problem:
#
#   KIV_UNITY=OFF      compile every source on its own (no unity batches, below)
#   KIV_PCH=OFF        no precompiled headers
#   KIV_LINKER=<name>  linker for -fuse-ld= (default lld; empty = the compiler's)
#   KIV_DEBUG_INFO     debug flag of RelWithDebInfo/Debug (default -g1)
#   KIV_TEST_OPT       optimisation of the test executables' own sources in
#                      Release/RelWithDebInfo (default -O1; empty = as the libraries)
#
# Unity builds: a module that says kiv_module(... UNITY) has its library and test
# executable compiled in batches of KIV_UNITY_BATCH sources pasted into one
# translation unit, so the standard library and gtest are parsed and their
# templates instantiated once per batch instead of once per file. A module opts
# in once its files share no file-local names (a constant or helper of the same
# name in two files of one batch is a redefinition); a file that must keep such
# a name is listed in kiv_module(... NO_UNITY <files>). Opting in per module keeps
# a new file in a module that has not opted in from breaking the build. Files
# with per-file flags (the *_<isa>.cc SIMD forms, files with their own
# definitions) never join a batch.
#
# Precompiled headers: one header set for libraries (the standard library) and
# one for test executables (plus gtest and gmock), each compiled once by a
# holder target and reused by every module (REUSE_FROM; all targets share the
# same flags, which gcc checks: -Winvalid-pch reports a mismatch). ccache keeps
# hitting with them because cmake/Ccache.cmake sets sloppiness
# pch_defines,time_macros and CMake passes the header with -include.
#
# Test executables: their own sources (the *_unittest.cc files, mostly gtest
# macro expansions) are compiled with -O1, a third faster than -O2; the code
# under test keeps the libraries' -O2.
#
# Debug information: -g1 keeps function names and line tables (readable stack
# traces, also under ASan) and drops the variable and type descriptions that
# made up most of the compile and link time. -DKIV_DEBUG_INFO=-g for a debugger.
#
# Diagnostics only (KIV_SYNTAX_ONLY=ON, `make tsa`): every compile stops after
# the front end's checks (clang's thread-safety analysis among them) and
# writes no code; the object file is an empty stamp so that the next run
# redoes only what changed. Nothing can link, so `make tsa` builds the object
# files alone and links are stamps. No compiler cache (it keeps nothing from a
# compile that writes nothing), but the same precompiled headers as above:
# clang writes the two header sets once as real .pch files (their holders in
# cmake/pch/ keep the compiler's own rule) and every -fsyntax-only compile
# loads them with -include-pch instead of parsing the standard library and
# gtest/gmock again, which roughly halves the CPU time of `make tsa`. The
# analysis loses nothing: it checks the function bodies of the sources and our
# headers, none of which are in the precompiled set, and clang refuses a .pch
# built with other language options or macro values.

option(KIV_UNITY "Compile the modules that allow it in unity batches" ON)
option(KIV_SYNTAX_ONLY "Compile for the diagnostics alone, writing no objects" OFF)
option(KIV_PCH "Use precompiled headers" ON)
if(KIV_SYNTAX_ONLY)
  foreach(lang C CXX)
    unset(CMAKE_${lang}_COMPILER_LAUNCHER)
    set(KIV_${lang}_WRITE_OBJECT "${CMAKE_${lang}_COMPILE_OBJECT}")
    set(CMAKE_${lang}_COMPILE_OBJECT
        "<CMAKE_${lang}_COMPILER> <DEFINES> <INCLUDES> <FLAGS> -fsyntax-only <SOURCE> && ${CMAKE_COMMAND} -E touch <OBJECT>")
    # Programs and shared libraries are stamps too: a test's order-only
    # dependency on a program it starts would otherwise ask for a link.
    set(CMAKE_${lang}_LINK_EXECUTABLE "${CMAKE_COMMAND} -E touch <TARGET>")
    set(CMAKE_${lang}_CREATE_SHARED_LIBRARY "${CMAKE_COMMAND} -E touch <TARGET>")
    set(CMAKE_${lang}_CREATE_SHARED_MODULE "${CMAKE_COMMAND} -E touch <TARGET>")
  endforeach()
endif()
set(KIV_UNITY_BATCH 16 CACHE STRING "Sources per unity batch")
set(KIV_LINKER lld CACHE STRING "Linker passed as -fuse-ld= (empty: the compiler's default)")
set(KIV_DEBUG_INFO -g1 CACHE STRING "Debug information flag for RelWithDebInfo and Debug")
set(KIV_TEST_OPT -O1 CACHE STRING "Optimisation flag of the test executables' own sources")

foreach(lang C CXX)
  foreach(config RELWITHDEBINFO DEBUG)
    string(REGEX REPLACE "(^| )-g[0-9]*( |$)" "\\1${KIV_DEBUG_INFO}\\2"
           CMAKE_${lang}_FLAGS_${config} "${CMAKE_${lang}_FLAGS_${config}}")
  endforeach()
endforeach()

if(KIV_LINKER)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=${KIV_LINKER} KIV_HAVE_LINKER_${KIV_LINKER})
  if(KIV_HAVE_LINKER_${KIV_LINKER})
    add_link_options(-fuse-ld=${KIV_LINKER})
  else()
    message(STATUS "Linker ${KIV_LINKER} not usable; linking with the compiler's default")
  endif()
endif()

set(KIV_PCH_DIR ${CMAKE_CURRENT_LIST_DIR}/pch)

function(kiv_test_optimisation target)
  if(KIV_TEST_OPT)
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:${KIV_TEST_OPT}>)
  endif()
endfunction()

# The holder targets (cmake/pch/CMakeLists.txt): compiled once, their
# precompiled headers reused by all.
if(KIV_PCH)
  add_subdirectory(${KIV_PCH_DIR} ${PROJECT_BINARY_DIR}/pch)
endif()

# kiv_speed_up(<target> LIBRARY|TEST [UNITY] [NO_UNITY <files>...]): the shared
# precompiled headers, and unity batches when asked for, for one module target.
function(kiv_speed_up target kind)
  cmake_parse_arguments(S "UNITY" "" "NO_UNITY" ${ARGN})
  if(kind STREQUAL "TEST")
    kiv_test_optimisation(${target})
  endif()
  if(KIV_UNITY AND S_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                          UNITY_BUILD_BATCH_SIZE ${KIV_UNITY_BATCH})
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(f ${S_NO_UNITY})
      set_source_files_properties(${dir}/${f} TARGET_DIRECTORY ${target}
                                  PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
  endif()
  if(KIV_PCH)
    if(kind STREQUAL "TEST")
      target_precompile_headers(${target} REUSE_FROM kiv_pch_test)
    else()
      target_precompile_headers(${target} REUSE_FROM kiv_pch_library)
    endif()
  endif()
endfunction()

# kiv_run_alone(<tests>...): the tests that measure in real time (rates, delays,
# levels through the device pumps) run with the machine to themselves
# (RUN_SERIAL). They also go to the head of ctest's queue (COST; a run's measured
# times replace it once Testing/Temporary/CTestCostData.txt exists), so that on
# a fresh clone they run one after another before the rest, instead of each
# waiting in turn for every test then running to end. Their label, realtime,
# lets `make test` (tools/run-tests.sh) run them in a lane of their own.
function(kiv_run_alone)
  set_tests_properties(${ARGN} PROPERTIES RUN_SERIAL TRUE COST 10000 LABELS realtime)
endfunction()
