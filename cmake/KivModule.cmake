# One module per directory: the directory's sources form one library, its
# *_unittest.cc files one gtest executable registered as one CTest test.
#
#   kiv_module(NAME <target> [SHARED] [UNITY] [DEPS <libs>...] [TEST_DEPS <libs>...]
#              [DIRS <subdirs>...] [EXCLUDE <files>...] [NO_UNITY <files>...]
#              [SANITIZED_SHARDS <n>])
#
# Sources are globbed in DIRS (default: the module directory itself): *.cc and *.c, minus *_unittest.cc, *_fuzzer.cc,
# *_benchmark.cc, *_main.cc and EXCLUDE. Files named *_<isa>.cc (sse2, sse3,
# ssse3, sse41, sse42, avx, avx2) get that ISA's flags only. UNITY compiles the library and the
# tests in unity batches, leaving out the NO_UNITY files (cmake/BuildSpeed.cmake).
# SANITIZED_SHARDS runs the gtest executable of a sanitized build (several
# times slower) as <n> CTest tests, each one gtest shard of its cases, so that
# each keeps to the per-test bound.
function(kiv_module)
  cmake_parse_arguments(M "SHARED;UNITY" "NAME;SANITIZED_SHARDS" "DEPS;TEST_DEPS;EXCLUDE;DIRS;NO_UNITY" ${ARGN})
  if(NOT M_DIRS)
    set(M_DIRS .)
  endif()
  set(unity "")
  if(M_UNITY)
    set(unity UNITY)
  endif()
  set(all_sources "")
  foreach(d ${M_DIRS})
    file(GLOB found CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cc ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(APPEND all_sources ${found})
  endforeach()
  set(sources "")
  set(tests "")
  set(fuzzers "")
  foreach(f ${all_sources})
    get_filename_component(base ${f} NAME)
    if(base MATCHES "_unittest\\.cc$")
      list(APPEND tests ${f})
    elseif(base MATCHES "_fuzzer\\.cc$")
      list(APPEND fuzzers ${f})
    elseif(base MATCHES "_(benchmark|main)\\.cc$")
    elseif(NOT base IN_LIST M_EXCLUDE)
      list(APPEND sources ${f})
    endif()
  endforeach()
  foreach(f ${sources})
    foreach(isa ${KIV_ISAS})
      if(f MATCHES "_${isa}\\.cc$")
        set_source_files_properties(${f} PROPERTIES COMPILE_FLAGS "${KIV_ISA_FLAGS_${isa}}"
                                    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()

  if(sources)
    if(M_SHARED)
      add_library(${M_NAME} SHARED ${sources})
    else()
      add_library(${M_NAME} STATIC ${sources})
    endif()
    target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${M_NAME} PUBLIC ${M_DEPS} Threads::Threads)
    kiv_speed_up(${M_NAME} LIBRARY ${unity} NO_UNITY ${M_NO_UNITY})
    set(self ${M_NAME})
  else()
    add_library(${M_NAME} INTERFACE)
    target_include_directories(${M_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${M_NAME} INTERFACE ${M_DEPS} Threads::Threads)
    set(self ${M_NAME})
  endif()

  if(tests)
    add_executable(${M_NAME}_unittests ${tests})
    target_link_libraries(${M_NAME}_unittests PRIVATE ${self} ${M_TEST_DEPS}
                          GTest::gmock GTest::gtest_main)
    kiv_speed_up(${M_NAME}_unittests TEST ${unity} NO_UNITY ${M_NO_UNITY})
    set(shards 1)
    if(M_SANITIZED_SHARDS AND (KIV_SANITIZE OR KIV_TSAN))
      set(shards ${M_SANITIZED_SHARDS})
    endif()
    math(EXPR last_shard "${shards} - 1")
    foreach(shard RANGE ${last_shard})
      set(test_name ${M_NAME}_unittests)
      if(shards GREATER 1)
        set(test_name ${M_NAME}_unittests_shard${shard})
      endif()
      add_test(NAME ${test_name} COMMAND ${M_NAME}_unittests
               WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      # The rig's reaper runs after every test (test/rig_reaper): what a test
      # killed at its bound left behind goes with it.
      set_tests_properties(${test_name} PROPERTIES TIMEOUT 600 FIXTURES_REQUIRED kiv_rig)
      kiv_label_unit_test(${test_name})
      if(shards GREATER 1)
        set_tests_properties(${test_name} PROPERTIES
                             ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
      endif()
    endforeach()
  endif()

  if(KIV_FUZZ)
    foreach(f ${fuzzers})
      get_filename_component(fname ${f} NAME_WE)
      add_executable(${fname} ${f})
      target_compile_options(${fname} PRIVATE -fsanitize=fuzzer,address)
      target_link_options(${fname} PRIVATE -fsanitize=fuzzer,address)
      target_link_libraries(${fname} PRIVATE ${self})
    endforeach()
  endif()
endfunction()

# A module's own unit tests (outside test/, which holds the multi-process
# tests and test servers) run in-process on fake clocks: they carry the label
# unit, and `make test` runs them at nice 19 beside the real-time tests
# (tools/run-tests.sh).
function(kiv_label_unit_test test_name)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT rel MATCHES "^test(/|$)")
    set_tests_properties(${test_name} PROPERTIES LABELS unit)
  endif()
endfunction()

# Google Benchmark executable under bench/, with the benchmarks' own main
# (compiled once, by the first benchmark's directory, for all of them).
function(kiv_benchmark NAME)
  cmake_parse_arguments(B "" "" "DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  if(NOT TARGET kiv_benchmark_main)
    add_library(kiv_benchmark_main STATIC ${PROJECT_SOURCE_DIR}/bench/support/benchmark_main.cc)
    target_include_directories(kiv_benchmark_main PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(kiv_benchmark_main PUBLIC benchmark::benchmark)
  endif()
  add_executable(${NAME} ${B_UNPARSED_ARGUMENTS})
  target_link_libraries(${NAME} PRIVATE ${B_DEPS} kiv_benchmark_main)
  set_property(GLOBAL APPEND PROPERTY KIV_BENCHMARKS ${NAME})
endfunction()

# Adds every directory below the given roots that holds a CMakeLists.txt.
function(kiv_discover_modules)
  foreach(root ${ARGN})
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${root})
      continue()
    endif()
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt)
    list(SORT lists)
    foreach(l ${lists})
      get_filename_component(dir ${l} DIRECTORY)
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
      add_subdirectory(${dir} ${PROJECT_BINARY_DIR}/${rel})
    endforeach()
  endforeach()
endfunction()

# Runs a test executable once more under each emulated processor of
# qemu-user, so that the SIMD forms a host lacks are checked too (and every
# form the emulated word leaves out is seen not to be chosen). Skipped where
# qemu-x86_64 is not installed, and in sanitizer builds, whose shadow memory
# the emulator does not map. FILTER (a gtest filter) limits the emulated runs
# to the tests that choose kernels.
set(KIV_EMULATED_CPUS core2duo Nehalem Haswell EPYC)
function(kiv_emulated_cpu_tests TARGET)
  cmake_parse_arguments(E "" "FILTER" "" ${ARGN})
  if(KIV_SANITIZE OR KIV_TSAN OR KIV_FUZZ)
    return()
  endif()
  set(filter "")
  if(E_FILTER)
    set(filter "--gtest_filter=${E_FILTER}")
  endif()
  foreach(cpu ${KIV_EMULATED_CPUS})
    add_test(NAME ${TARGET}_on_${cpu}
             COMMAND sh -c "command -v qemu-x86_64 >/dev/null || exit 77; exec qemu-x86_64 -cpu ${cpu} \"$0\" $1"
                     $<TARGET_FILE:${TARGET}> ${filter})
    set_tests_properties(${TARGET}_on_${cpu} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
    kiv_label_unit_test(${TARGET}_on_${cpu})
  endforeach()
endfunction()
