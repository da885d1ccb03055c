# Every test fails once it runs longer than this many seconds; kestrune_test_timeout gives a slow
# test its own limit.
set(KESTRUNE_TEST_TIMEOUT 60)
# Every test binary's main: the run gets a private home, configuration, state and runtime folder.
if(KESTRUNE_TESTS)
    add_library(kestrune_test_main STATIC ${CMAKE_SOURCE_DIR}/plib/tests/main/testmain.cpp)
    target_link_libraries(kestrune_test_main PUBLIC GTest::gtest GTest::gmock)
endif()

# kestrune_library(<target> [FOLDERS <folders...>] [UNITS <units...>] [EXCLUDE <folders or units...>]
#                  [TESTS <test folders...>] [DEPS <libs...>])
# One static library from every .cpp below its folders, except tests/ and the excluded sub-folders and
# units, plus the named units (a path without extension: its .cpp is built when there is one).
# The folders' tests/*.cpp and the TESTS folders' *.cpp build into <target>_tests, registered with ctest.
# A library without sources yet is skipped, and so is a dependency that does not exist yet.
function(kestrune_library target)
    cmake_parse_arguments(ARG "" "" "FOLDERS;UNITS;EXCLUDE;TESTS;DEPS" ${ARGN})
    set(sources "")
    set(test_sources "")
    foreach(folder ${ARG_FOLDERS})
        set(dir ${CMAKE_SOURCE_DIR}/${folder})
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
        list(FILTER found EXCLUDE REGEX "/tests/")
        foreach(excluded ${ARG_EXCLUDE})
            list(FILTER found EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${excluded}(/|\\.c(pp)?$)")
        endforeach()
        list(APPEND sources ${found})
        file(GLOB found_tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
        list(APPEND test_sources ${found_tests})
    endforeach()
    foreach(unit ${ARG_UNITS})
        file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${unit}.cpp)
        list(APPEND sources ${found})
    endforeach()
    foreach(folder ${ARG_TESTS})
        file(GLOB found_tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND test_sources ${found_tests})
    endforeach()
    if(NOT sources)
        return()
    endif()

    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    foreach(dep ${ARG_DEPS})
        if(TARGET ${dep})
            target_link_libraries(${target} PUBLIC ${dep})
        endif()
    endforeach()

    if(NOT KESTRUNE_TESTS OR NOT test_sources)
        return()
    endif()
    add_executable(${target}_tests ${test_sources})
    target_link_libraries(${target}_tests PRIVATE ${target} kestrune_test_main)
    gtest_discover_tests(${target}_tests
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
                   TIMEOUT ${KESTRUNE_TEST_TIMEOUT}
        DISCOVERY_TIMEOUT 60)
endfunction()

# kestrune_test_timeout(<seconds> <test names...>)
# A test that normally runs longer gets its own limit (a few times its normal time, 120 s at most).
# Called after every kestrune_library, so that every binary's tests exist when the limits are read.
# The names are the ctest names ("Suite.Case", "Prefix/Suite.Case/Row"); ctest refuses an unknown one.
function(kestrune_test_timeout seconds)
    if(NOT KESTRUNE_TESTS)
        return()
    endif()
    if(seconds GREATER 120)
        message(FATAL_ERROR "kestrune_test_timeout: ${seconds} s is above the 120 s limit")
    endif()
    set(file ${CMAKE_BINARY_DIR}/kestrune_test_timeouts.cmake)
    get_property(listed GLOBAL PROPERTY KESTRUNE_TEST_TIMEOUTS_LISTED)
    if(NOT listed)
        file(WRITE ${file} "")
        set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${file})
        set_property(GLOBAL PROPERTY KESTRUNE_TEST_TIMEOUTS_LISTED TRUE)
    endif()
    foreach(name ${ARGN})
        file(APPEND ${file} "set_tests_properties([==[${name}]==] PROPERTIES TIMEOUT ${seconds})\n")
    endforeach()
endfunction()
