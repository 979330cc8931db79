# What `cmake --install` puts in place: the headers, the libraries, and a package that a program
# finds with find_package(Morvath) and links as Morvath::morvath, Morvath::sqlite and
# Morvath::network.

include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Morvath)

install(DIRECTORY src/morvath DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")

set_target_properties(morvath_sqlite PROPERTIES EXPORT_NAME sqlite)
set_target_properties(morvath_network PROPERTIES EXPORT_NAME network)
install(TARGETS morvath morvath_sqlite morvath_network EXPORT MorvathTargets)
install(EXPORT MorvathTargets NAMESPACE Morvath:: DESTINATION ${package_dir})

configure_package_config_file(cmake/MorvathConfig.cmake.in MorvathConfig.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(MorvathConfigVersion.cmake COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/MorvathConfig.cmake
              ${PROJECT_BINARY_DIR}/MorvathConfigVersion.cmake
        DESTINATION ${package_dir})
