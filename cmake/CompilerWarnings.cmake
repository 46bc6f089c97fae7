# Warnings for every C++ target of this project; VANTOREL_WARNINGS_AS_ERRORS (the "dev" preset,
# used by scripts/test) turns them into errors.
option(VANTOREL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
add_compile_options(-Wall -Wextra -Wshadow $<$<BOOL:${VANTOREL_WARNINGS_AS_ERRORS}>:-Werror>)

# qmlcachegen's output declares lambda parameters that shadow the enclosing function's; it is
# generated code, so -Wshadow is turned off for those sources only.
function(vantorel_relax_generated_sources dir)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        foreach(source IN LISTS sources)
            if(source MATCHES "/\\.rcc/qmlcache/")
                set_property(SOURCE "${source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Wno-shadow)
            endif()
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        vantorel_relax_generated_sources("${sub}")
    endforeach()
endfunction()
