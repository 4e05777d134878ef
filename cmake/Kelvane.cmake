# Helpers shared by every target of the tree.

# Warnings as errors on our own code; third-party headers come in as SYSTEM.
# GCC 12 reports false -Wrestrict and -Wmaybe-uninitialized inside the
# standard library's inlined std::string and std::regex code at -O2 and above
# (GCC bugs 105651 and 105562): the first is silenced, the second stays a
# warning.
function(kv_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict -Wno-error=maybe-uninitialized)
    endif()
endfunction()

# A plug-in module (filter ".ax", wizard ".awx", or a plain in-process server):
# a shared library with no "lib" prefix, hidden visibility, and only the entry
# points it marks for export visible to the loader.
function(kv_module target suffix)
    kv_module_layout(${target} "${suffix}")
    kv_strict(${target})
endfunction()

function(kv_module_layout target suffix)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        SUFFIX "${suffix}"
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# The source dialect of a target written for the original platform:
#   UNICODE  TCHAR is wide (UNICODE and _UNICODE defined); the target links
#            the UNICODE build of the base classes (strmbaseu) where it would
#            link strmbase. The two builds must not meet in one module.
#   MSVC     that compiler's common extensions (msvc_dialect.h forced in) and
#            the flags such sources need: MS extensions, multi-character
#            literals, string literals as char*, pre-C++11 narrowing in
#            braces, `register`, unknown pragmas (#pragma comment(lib)), no
#            type-based alias analysis (that compiler does none, and such
#            code relies on it).
function(kv_module_dialect target)
    cmake_parse_arguments(ARG "UNICODE;MSVC" "" "" ${ARGN})
    if(ARG_UNICODE)
        target_compile_definitions(${target} PRIVATE UNICODE _UNICODE)
    endif()
    if(ARG_MSVC)
        target_compile_options(${target} PRIVATE
            "SHELL:-include msvc_dialect.h"
            -fms-extensions -fno-strict-aliasing
            -Wno-unknown-pragmas -Wno-multichar -Wno-write-strings -Wno-narrowing
            -Wno-register)
    endif()
endfunction()

# The base classes for a module: strmbase or, for UNICODE modules, strmbaseu
# (Kelvane:: names when the SDK comes from find_package).
function(kv_strmbase_target out unicode)
    set(name strmbase)
    if(unicode)
        set(name strmbaseu)
    endif()
    if(TARGET Kelvane::${name})
        set(name Kelvane::${name})
    endif()
    set(${out} ${name} PARENT_SCOPE)
endfunction()

# A filter module (".ax") from sources written against the media SDK:
#   kv_filter(NAME [UNICODE] [MSVC] [STRICT] SOURCES ... [LIBS ...])
# links the matching base classes. Outside sources are not held to our
# warnings; STRICT applies them (-Wall -Wextra -Werror) as on our own code.
function(kv_filter target)
    cmake_parse_arguments(ARG "UNICODE;MSVC;STRICT" "" "SOURCES;LIBS" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES})
    kv_module_layout(${target} ".ax")
    set(dialect)
    if(ARG_UNICODE)
        list(APPEND dialect UNICODE)
    endif()
    if(ARG_MSVC)
        list(APPEND dialect MSVC)
    endif()
    kv_module_dialect(${target} ${dialect})
    kv_strmbase_target(base "${ARG_UNICODE}")
    target_link_libraries(${target} PRIVATE ${base} ${ARG_LIBS})
    if(ARG_STRICT)
        kv_strict(${target})
    endif()
endfunction()

# A GoogleTest executable registered with CTest. Each test case runs with a
# private registry file so tests never see each other's (or the user's) state.
# The shared test main sets QT_QPA_PLATFORM=offscreen; ENV adds one more
# NAME=value entry (lists would be split apart on their way through test
# discovery). LOCK names a resource its tests must not share with other tests
# holding the same lock (CTest's RESOURCE_LOCK). PREFIX goes before each test
# name, for a second program built from the same tests.
function(kv_gtest target)
    cmake_parse_arguments(ARG "" "ENV;LOCK;PREFIX" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} kvtestmain)
    kv_strict(${target})
    set(properties)
    if(ARG_ENV)
        list(APPEND properties ENVIRONMENT "${ARG_ENV}")
    endif()
    if(ARG_LOCK)
        list(APPEND properties RESOURCE_LOCK "${ARG_LOCK}")
    endif()
    set(discovery DISCOVERY_MODE PRE_TEST)
    if(ARG_PREFIX)
        list(APPEND discovery TEST_PREFIX "${ARG_PREFIX}")
    endif()
    if(properties)
        gtest_discover_tests(${target} ${discovery} PROPERTIES ${properties})
    else()
        gtest_discover_tests(${target} ${discovery})
    endif()
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/KelvaneResources.cmake OPTIONAL)

# A platform library with thread-local state keeps it in the static TLS block
# even when a module pulls the library in with dlopen. Dynamic TLS blocks are
# what GCC 12's LeakSanitizer misreads when it scans threads at exit (it
# computes a bogus range for the block and faults, as `regsvr32 /u` did when
# its module brought in the COM library); static ones it reads right, and
# their access is cheaper too. Our blocks are a few bytes each, well inside
# the surplus glibc keeps for such libraries.
function(kv_static_tls target)
    target_compile_options(${target} PRIVATE -ftls-model=initial-exec)
endfunction()
