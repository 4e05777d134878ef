# Helpers of the CMake builds the wizard host writes for generated projects.
# Installed with the SDK beside KelvaneConfig.cmake; a generated
# CMakeLists.txt includes it after find_package(Kelvane).

# The SDK's registration tool, run by registration build steps.
set(KELVANE_REGSVR32 "$<TARGET_FILE:Kelvane::regsvr32>")

# A dialog program (the project of an application wizard). It is built on the
# SDK's dialog framework, as the Windows project used the class library in a
# shared library.
function(kelvane_project_program target)
    add_executable(${target} ${ARGN})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    # kvuimain holds the framework's main().
    kelvane_project_link(${target} Kelvane::kvui Kelvane::kvuimain Kelvane::kvheaders)
endfunction()

# A loadable module (the project of a library wizard, e.g. a filter ".ax").
function(kelvane_project_module target)
    add_library(${target} MODULE ${ARGN})
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    kelvane_project_link(${target} Kelvane::kvheaders)
endfunction()

# The generator expression that is true in the build configurations a
# setting of a generated project applies to: "Debug" (the configuration whose
# name contains Debug) or "Other" (every other build configuration). Chosen
# when building, so that a multi-configuration generator gives each
# configuration its own settings.
function(_kelvane_condition out which)
    if(which STREQUAL "Debug")
        set(${out} "$<CONFIG:Debug>" PARENT_SCOPE)
    elseif(which STREQUAL "Other")
        set(${out} "$<NOT:$<CONFIG:Debug>>" PARENT_SCOPE)
    else()
        message(FATAL_ERROR "Unknown configuration scope \"${which}\" (Debug or Other).")
    endif()
endfunction()

# Links SDK targets, in every configuration or (CONFIGURATION Debug|Other) in
# one; one the installed SDK lacks stops the configuration.
function(kelvane_project_link target)
    cmake_parse_arguments(ARG "" "CONFIGURATION" "" ${ARGN})
    foreach(library IN LISTS ARG_UNPARSED_ARGUMENTS)
        if(NOT TARGET ${library})
            message(FATAL_ERROR "The installed Kelvane SDK has no ${library}, which the project "
                                "${target} links.")
        endif()
        if(ARG_CONFIGURATION)
            _kelvane_condition(condition ${ARG_CONFIGURATION})
            target_link_libraries(${target} PRIVATE "$<${condition}:${library}>")
        else()
            target_link_libraries(${target} PRIVATE ${library})
        endif()
    endforeach()
endfunction()

# A module-definition file: the names under EXPORTS become the module's only
# visible symbols (a linker version script made from the file at configure
# time, so edits to the file take effect on the next build). CONFIGURATION
# Debug|Other limits it to those build configurations.
function(kelvane_module_definition target definition)
    cmake_parse_arguments(ARG "" "CONFIGURATION" "" ${ARGN})
    set(path "${CMAKE_CURRENT_SOURCE_DIR}/${definition}")
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "Module-definition file ${definition} of ${target} is missing.")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    file(READ "${path}" text)
    string(REGEX REPLACE ";[^\n]*" "" text "${text}")
    set(exports "")
    set(in_exports FALSE)
    string(REGEX MATCHALL "[^\n]+" lines "${text}")
    foreach(line IN LISTS lines)
        string(STRIP "${line}" line)
        if(line MATCHES "^(EXPORTS)([ \t].*)?$")
            set(in_exports TRUE)
        elseif(line MATCHES "^(LIBRARY|NAME|DESCRIPTION|STACKSIZE|HEAPSIZE|SECTIONS|VERSION|IMPORTS)([ \t]|$)")
            set(in_exports FALSE)
        elseif(in_exports AND line MATCHES "^([A-Za-z_][A-Za-z0-9_]*)")
            string(APPEND exports "${CMAKE_MATCH_1}; ")
        endif()
    endforeach()
    if(exports STREQUAL "")
        message(FATAL_ERROR "Module-definition file ${definition} of ${target} exports nothing.")
    endif()
    string(MAKE_C_IDENTIFIER "${definition}" script_name)
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}.exports")
    file(WRITE "${script}" "{\n  global: ${exports}\n  local: *;\n};\n")
    # Named relative to the folder the link runs in: CMake escapes a '$' of
    # a link option twice for Ninja, so an absolute path under a build
    # folder whose name holds '$' would reach the linker without it.
    if(CMAKE_GENERATOR MATCHES "Makefiles")
        file(RELATIVE_PATH relative "${CMAKE_CURRENT_BINARY_DIR}" "${script}")
    else()
        file(RELATIVE_PATH relative "${CMAKE_BINARY_DIR}" "${script}")
    endif()
    set(option "LINKER:--version-script=${relative}")
    if(ARG_CONFIGURATION)
        _kelvane_condition(condition ${ARG_CONFIGURATION})
        set(option "$<${condition}:${option}>")
    endif()
    target_link_options(${target} PRIVATE "${option}")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${script}")
endfunction()

# A custom build step: shell command lines run after every build of the
# target, producing OUTPUT. With CONFIGURATION Debug|Other the lines run in
# those build configurations only (elsewhere the step does nothing).
function(kelvane_custom_build_step target)
    cmake_parse_arguments(ARG "" "OUTPUT;DESCRIPTION;CONFIGURATION" "COMMANDS" ${ARGN})
    set(shell /bin/sh)
    if(ARG_CONFIGURATION)
        _kelvane_condition(condition ${ARG_CONFIGURATION})
        set(shell "$<IF:${condition},/bin/sh,/bin/true>")
    endif()
    # The lines name the build's paths through these variables, so that no
    # path is read by the shell as part of the line.
    set(environment
        "KELVANE_TARGET_PATH=$<TARGET_FILE:${target}>"
        "KELVANE_TARGET_NAME=${target}"
        "KELVANE_OUT_DIR=${CMAKE_CURRENT_BINARY_DIR}"
        "KELVANE_PROJECT_DIR=${CMAKE_CURRENT_SOURCE_DIR}"
        "KELVANE_REGSVR32=${KELVANE_REGSVR32}")
    set(commands "")
    foreach(line IN LISTS ARG_COMMANDS)
        list(APPEND commands COMMAND ${CMAKE_COMMAND} -E env ${environment} ${shell} -c "${line}")
    endforeach()
    get_property(count TARGET ${target} PROPERTY KELVANE_BUILD_STEPS)
    if(NOT count)
        set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(TARGET ${target} PROPERTY KELVANE_BUILD_STEPS ${count})
    add_custom_command(OUTPUT "${ARG_OUTPUT}" ${commands}
        DEPENDS ${target}
        COMMENT "${ARG_DESCRIPTION}"
        VERBATIM)
    add_custom_target(${target}_step${count} ALL DEPENDS "${ARG_OUTPUT}")
endfunction()

# A resource script, compiled by the SDK's resource compiler into data linked
# into the target, with its preprocessor symbols for every configuration
# (DEFINES) or for one (DEBUG_DEFINES, OTHER_DEFINES). A symbol of one
# configuration becomes a placeholder name in the others, so that the
# compiler's -D never goes without one.
function(kelvane_resource_script target script)
    cmake_parse_arguments(ARG "" "" "DEFINES;DEBUG_DEFINES;OTHER_DEFINES" ${ARGN})
    set(defines ${ARG_DEFINES})
    foreach(which Debug Other)
        string(TOUPPER "${which}" upper)
        _kelvane_condition(condition ${which})
        foreach(symbol IN LISTS ARG_${upper}_DEFINES)
            list(APPEND defines "$<IF:${condition},${symbol},KELVANE_UNUSED_SYMBOL>")
        endforeach()
    endforeach()
    kv_add_resources(${target} "${script}" DEFINES ${defines})
endfunction()
