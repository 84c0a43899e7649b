# Installs the build into a fresh prefix, checks that an application finds the
# engine's header, library, service program, CMake package and pkg-config file
# there, then builds the demo out of tree against that prefix, once through
# find_package and once through pkg-config, and runs each build.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<source tree> -DPREFIX=<empty dir to use>
#         -P install_check.cmake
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
include(GNUInstallDirs)
foreach(path include/kiv_rtc_engine.h ${CMAKE_INSTALL_LIBDIR}/libKivRtcEngine.so
             ${CMAKE_INSTALL_LIBDIR}/libKivRtcEngine.so.1 bin/KivRtcCoreService
             ${CMAKE_INSTALL_LIBDIR}/cmake/KivRtcEngine/KivRtcEngineConfig.cmake
             ${CMAKE_INSTALL_LIBDIR}/pkgconfig/kivrtcengine.pc)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "missing after install: ${path}")
  endif()
endforeach()
run("readelf" readelf -d "${prefix}/${CMAKE_INSTALL_LIBDIR}/libKivRtcEngine.so")
if(NOT output MATCHES "SONAME\\)[^\n]*libKivRtcEngine\\.so\\.1\\]")
  message(FATAL_ERROR "libKivRtcEngine.so carries no SONAME libKivRtcEngine.so.1:\n${output}")
endif()

# The demo, built by an application's own project against the prefix only.
foreach(way package pkg-config)
  set(demo_build "${work}/demo-${way}")
  set(logs "${work}/logs-${way}")
  file(MAKE_DIRECTORY "${logs}")
  if(way STREQUAL "package")
    run("configure demo (${way})" "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples" -B "${demo_build}"
        -G Ninja "-DCMAKE_PREFIX_PATH=${prefix}")
  else()
    run("configure demo (${way})" "${CMAKE_COMMAND}" -E env
        "PKG_CONFIG_PATH=${prefix}/${CMAKE_INSTALL_LIBDIR}/pkgconfig"
        "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/examples" -B "${demo_build}" -G Ninja
        -DKIV_DEMO_USE_PKG_CONFIG=ON)
  endif()
  run("build demo (${way})" "${CMAKE_COMMAND}" --build "${demo_build}")
  run("demo (${way})" "${demo_build}/kiv_demo" --duration 1 --log-path "${logs}")
  # It starts the installed service, gets an answer to its join and ends cleanly.
  foreach(line "service directory ${prefix}/" "event: join result" "released; done")
    string(FIND "${output}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "demo (${way}) printed no \"${line}\":\n${output}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${work}")
