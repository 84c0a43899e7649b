# The installed engine as a package an application builds against:
#   find_package(KivRtcEngine)  -> imported target KivRtcEngine::KivRtcEngine and
#                                  KivRtcEngine_SERVICE_DIR (where KivRtcCoreService is)
#   pkg-config kivrtcengine     -> --cflags/--libs, variable servicedir
# Paths follow GNUInstallDirs; both files are relocatable, so
# `cmake --install <build> --prefix <dir>` may pick any prefix.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KIV_RTC_ENGINE_VERSION 1.0.0)
set(KIV_RTC_ENGINE_SOVERSION 1)

# kiv_install_engine_package(<library target> <header>): installs the library
# (with its SOVERSION), its public header, the CMake package and the
# pkg-config file. The service program installs itself to CMAKE_INSTALL_BINDIR.
function(kiv_install_engine_package library header)
  set_target_properties(${library} PROPERTIES VERSION ${KIV_RTC_ENGINE_VERSION}
                        SOVERSION ${KIV_RTC_ENGINE_SOVERSION})
  install(TARGETS ${library} EXPORT KivRtcEngineTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

  set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/KivRtcEngine)
  set(generated ${PROJECT_BINARY_DIR}/package)
  install(EXPORT KivRtcEngineTargets NAMESPACE KivRtcEngine:: DESTINATION ${package_dir})
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/KivRtcEngineConfig.cmake.in
      ${generated}/KivRtcEngineConfig.cmake INSTALL_DESTINATION ${package_dir}
      PATH_VARS CMAKE_INSTALL_BINDIR)
  write_basic_package_version_file(${generated}/KivRtcEngineConfigVersion.cmake
      VERSION ${KIV_RTC_ENGINE_VERSION} COMPATIBILITY SameMajorVersion)
  install(FILES ${generated}/KivRtcEngineConfig.cmake ${generated}/KivRtcEngineConfigVersion.cmake
          DESTINATION ${package_dir})

  # The .pc file finds its prefix from its own place.
  file(RELATIVE_PATH pc_to_prefix /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/kivrtcengine.pc.in ${generated}/kivrtcengine.pc @ONLY)
  install(FILES ${generated}/kivrtcengine.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
