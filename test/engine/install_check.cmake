# Installs the build into a fresh prefix and checks that an application finds
# the engine's header, library and service program there.
#   cmake -DBUILD_DIR=<build> -DPREFIX=<empty dir to use> -P install_check.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed (${result}):\n${output}")
endif()
foreach(path include/kiv_rtc_engine.h lib/libKivRtcEngine.so bin/KivRtcCoreService)
  if(NOT EXISTS "${PREFIX}/${path}")
    message(FATAL_ERROR "missing after install: ${path}\n${output}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
