# kestrune_library(<target> <folder> DEPS <libs...>)
# One static library per top-level folder: every .cpp below the folder except its tests/.
# The folder's tests/*.cpp build into <target>_tests, registered with ctest.
function(kestrune_library target folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    set(dir ${CMAKE_SOURCE_DIR}/${folder})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(FILTER sources EXCLUDE REGEX "^${dir}/tests/")
    if(NOT sources)
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    foreach(dep ${ARG_DEPS})
        if(TARGET ${dep} OR dep MATCHES "::")
            target_link_libraries(${target} PUBLIC ${dep})
        endif()
    endforeach()

    if(NOT KESTRUNE_TESTS)
        return()
    endif()
    file(GLOB test_sources CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(NOT test_sources)
        return()
    endif()
    add_executable(${target}_tests ${test_sources})
    target_link_libraries(${target}_tests PRIVATE ${target} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target}_tests PRIVATE
        KESTRUNE_TEST_DATA_DIR="${dir}/tests/data")
    gtest_discover_tests(${target}_tests
        WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
        PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
        DISCOVERY_TIMEOUT 60)
endfunction()
