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

# The Python package, where the prefix's interpreter finds site packages.
if(TARGET _kelvane)
    install(TARGETS _kelvane LIBRARY DESTINATION ${KV_PYTHON_INSTALL_DIR})
    install(DIRECTORY ${CMAKE_BINARY_DIR}/python/kelvane/ DESTINATION ${KV_PYTHON_INSTALL_DIR}
        FILES_MATCHING PATTERN "*.py")
endif()
