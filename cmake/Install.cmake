# The SDK package: `find_package(Kelvane)` in an outside project gives the
# targets Kelvane::<name> and the helper functions of KelvaneModule.cmake.
include(CMakePackageConfigHelpers)
install(EXPORT KelvaneTargets
    NAMESPACE Kelvane::
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvane)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KelvaneConfig.cmake.in
    ${CMAKE_BINARY_DIR}/KelvaneConfig.cmake
    INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvane
    PATH_VARS KV_MODULE_DIR KV_INCLUDE_DIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/KelvaneConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_BINARY_DIR}/KelvaneConfig.cmake
    ${CMAKE_BINARY_DIR}/KelvaneConfigVersion.cmake
    ${CMAKE_CURRENT_LIST_DIR}/Kelvane.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Kelvane)
