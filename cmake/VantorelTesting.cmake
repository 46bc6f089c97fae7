# vantorel_add_test(<name> SOURCES ... [LIBS ...] [LABELS unit|gui|xvfb|wine|e2e] [TIMEOUT s] [ENV ...])
# gui tests run with QT_QPA_PLATFORM=offscreen; xvfb tests use the DISPLAY that scripts/test provides.
function(vantorel_add_test name)
    cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    # The application's test helpers from its root, app/, as "tests/…".
    if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${CMAKE_SOURCE_DIR}/app/tests(/|$)")
        target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/app)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set(env "QT_QUICK_CONTROLS_STYLE=Material" "LC_ALL=C.UTF-8"
            "VANTOREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}" "VANTOREL_BUNDLE_DIR=${VANTOREL_BUNDLE_DIR}")
    if(T_LABELS MATCHES "unit|gui")
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    list(APPEND env ${T_ENV})
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                         ENVIRONMENT "${env}")
    vantorel_private_profile(${name})
endfunction()

# vantorel_private_profile(<test>): the test (of the current folder) runs with a private profile:
# HOME and the XDG config, cache, data and state folders under build/test-profiles/<test>, made
# afresh at the start of each ctest run (the fixture "test_profiles" runs first, also under -R).
# A variable the test sets itself keeps its value. vantorel_add_test calls it for every test.
function(vantorel_private_profile test)
    get_test_property(${test} ENVIRONMENT env)
    if(NOT env)
        set(env "")
    endif()
    set(profile ${CMAKE_BINARY_DIR}/test-profiles/${test})
    foreach(entry "HOME=${profile}" "XDG_CONFIG_HOME=${profile}/.config" "XDG_CACHE_HOME=${profile}/.cache"
                  "XDG_DATA_HOME=${profile}/.local/share" "XDG_STATE_HOME=${profile}/.local/state")
        string(REGEX REPLACE "=.*" "" variable "${entry}")
        if(NOT env MATCHES "(^|;)${variable}=")
            list(APPEND env "${entry}")
        endif()
    endforeach()
    set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED vantorel_test_profiles)
    set_property(GLOBAL APPEND PROPERTY VANTOREL_TEST_PROFILES ${profile})
endfunction()

# The fixture that makes every private profile afresh; call once, after all tests are added.
function(vantorel_add_test_profiles_fixture)
    get_property(profiles GLOBAL PROPERTY VANTOREL_TEST_PROFILES)
    set(made "")
    foreach(profile IN LISTS profiles)
        foreach(sub .config .cache .local/share .local/state)
            string(APPEND made "    \"${profile}/${sub}\"\n")
        endforeach()
    endforeach()
    set(script ${CMAKE_BINARY_DIR}/reset-test-profiles.cmake)
    file(WRITE ${script} "# Made by vantorel_add_test_profiles_fixture.\n"
                         "file(REMOVE_RECURSE \"${CMAKE_BINARY_DIR}/test-profiles\")\n"
                         "file(MAKE_DIRECTORY\n${made})\n")
    add_test(NAME test_profiles COMMAND ${CMAKE_COMMAND} -P ${script})
    set_tests_properties(test_profiles PROPERTIES FIXTURES_SETUP vantorel_test_profiles LABELS unit)
endfunction()
