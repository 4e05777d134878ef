# kv_add_resources(<target> <script.rc> [DEFINES name[=value]...] [INCLUDES dir...])
#
# Compiles a resource script with kvrc at build time and links the resulting
# data into <target>; the framework then finds the resources through the
# module's table (FindResource, LoadIcon, dialogs, menus). Works in the
# Kelvane tree and from the installed SDK (find_package(Kelvane)). The
# script is recompiled when it, a header it includes or a file it names
# (icons, templates) changes.
function(kv_add_resources target script)
    cmake_parse_arguments(ARG "" "" "DEFINES;INCLUDES" ${ARGN})
    get_filename_component(script_path "${script}" ABSOLUTE)
    get_filename_component(script_name "${script}" NAME_WE)
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/kvrc/${target}")
    set(output "${out_dir}/${script_name}_rc.cpp")

    if(TARGET Kelvane::kvrc)
        set(compiler Kelvane::kvrc)
        set(resources_lib Kelvane::kvres)
        set(sdk_include "${KELVANE_INCLUDE_DIR}")
    else()
        set(compiler kvrc)
        set(resources_lib kvres)
        set(sdk_include "${Kelvane_SOURCE_DIR}/platform/include")
    endif()

    set(args)
    foreach(dir IN LISTS ARG_INCLUDES)
        get_filename_component(dir "${dir}" ABSOLUTE)
        list(APPEND args "-I${dir}")
    endforeach()
    list(APPEND args "-I${sdk_include}")
    foreach(def IN LISTS ARG_DEFINES)
        list(APPEND args "-D${def}")
    endforeach()

    add_custom_command(
        OUTPUT "${output}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${out_dir}"
        COMMAND ${compiler} ${args} --depfile "${output}.d" -o "${output}" "${script_path}"
        DEPENDS "${script_path}" ${compiler}
        DEPFILE "${output}.d"
        COMMENT "Compiling resources ${script}"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
    # As a property, not target_link_libraries: that would clash with a
    # project that links this target with the keyword-less signature.
    set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES ${resources_lib})
endfunction()
