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
    target_link_libraries(${target}_tests PRIVATE ${target} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${target}_tests
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
        DISCOVERY_TIMEOUT 60)
endfunction()
