# Installs the build into a fresh prefix, checks that an application finds the
# engine's header, library, service program, CMake package and pkg-config file
# there, then builds the demo out of tree against that prefix, once through
# find_package and once through pkg-config, and runs each build.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source tree> -DPREFIX=<empty dir to use>
#         -DLIBDIR=<CMAKE_INSTALL_LIBDIR> [-DDEMO_FLAGS=<flags>] -P install_check.cmake
# DEMO_FLAGS: compile and link flags the demo needs to load this library (the
# sanitizers of a sanitized build).
set(work "${PREFIX}")
set(prefix "${work}/prefix")
file(REMOVE_RECURSE "${work}")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

run("install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(path include/kiv_rtc_engine.h ${LIBDIR}/libKivRtcEngine.so
             ${LIBDIR}/libKivRtcEngine.so.1 bin/KivRtcCoreService
             ${LIBDIR}/cmake/KivRtcEngine/KivRtcEngineConfig.cmake
             ${LIBDIR}/pkgconfig/kivrtcengine.pc)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
run("readelf" readelf -d "${prefix}/${LIBDIR}/libKivRtcEngine.so")
if(NOT output MATCHES "SONAME\\)[^\n]*libKivRtcEngine\\.so\\.1\\]")
  message(FATAL_ERROR "libKivRtcEngine.so carries no SONAME libKivRtcEngine.so.1:\n${output}")
endif()

# The demo, built by an application's own project against the prefix only.
foreach(way package pkg-config)
  set(demo_build "${work}/demo-${way}")
  if(way STREQUAL "package")
    run("configure demo (${way})" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples" -B "${demo_build}"
        -G Ninja "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_FLAGS=${DEMO_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${DEMO_FLAGS}")
  else()
    run("configure demo (${way})" "${CMAKE_COMMAND}" -E env
        "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig"
        "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples" -B "${demo_build}" -G Ninja
        -DKIV_DEMO_USE_PKG_CONFIG=ON "-DCMAKE_CXX_FLAGS=${DEMO_FLAGS}"
        "-DCMAKE_EXE_LINKER_FLAGS=${DEMO_FLAGS}")
  endif()
  run("build demo (${way})" "${CMAKE_COMMAND}" --build "${demo_build}")
  # Two participants at the loopback room server, as `make demo` runs them;
  # their snapshots go to the check's own directory, not to /tmp.
  run("demo (${way})" "${CMAKE_COMMAND}" -E env "KIV_DEMO_SNAPSHOTS=${demo_build}"
      "${SOURCE_DIR}/tools/run-demo.sh" "${demo_build}/kiv_demo" --duration 1)
  # Each starts the installed service, joins, leaves and ends cleanly.
  foreach(line "service directory ${prefix}/" "alice [^\n]*code 0 \\(0x0\\), joined"
               "bob [^\n]*code 0 \\(0x0\\), joined" "alice [^\n]*released; done"
               "bob [^\n]*released; done" "nothing left behind")
    string(REGEX MATCH "${line}" found "${output}")
    if(NOT found)
      message(FATAL_ERROR "demo (${way}) printed no \"${line}\":\n${output}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${work}")
