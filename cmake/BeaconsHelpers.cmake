# Small helpers shared by the folders' CMakeLists.

# beacons_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [LABEL unit|pty|timed]
#                   [PROPERTIES ...])
# One CTest entry per test case, found by asking the program for its list.
# LABEL (default unit): unit for in-process tests of the libraries, pty for
# the built programs run as processes, timed for runs that wait on a clock.
function(beacons_add_gtest name)
    cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS;PROPERTIES" ${ARGN})
    if(NOT BEACONS_TESTS)
        return()
    endif()
    if(NOT T_LABEL)
        set(T_LABEL unit)
    endif()
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    gtest_discover_tests(${name}
        TEST_PREFIX "${name}."
        DISCOVERY_MODE PRE_TEST
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "BEACONS_BUILD_DIR=${CMAKE_BINARY_DIR}"
                   ${T_PROPERTIES})
endfunction()

# beacons_add_fuzzer(NAME SOURCES a.cpp LIBS lib1): a libFuzzer target, built
# only with BEACONS_FUZZ=ON and clang. The libraries it links are instrumented
# by the top-level BEACONS_FUZZ options; its seed corpus is
# tests/fuzz/seeds/NAME.
function(beacons_add_fuzzer name)
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT BEACONS_FUZZ)
        return()
    endif()
    add_executable(${name} ${F_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

# beacons_check_layers(lib1 lib2 ...): stops the configure step when one of
# these logic libraries reaches a host_* target (the POSIX devices) or the test
# doubles through its links. Only the programs' main.cpp and tests link those.
function(beacons_check_layers)
    foreach(logic IN LISTS ARGN)
        set(pending ${logic})
        set(seen "")
        while(pending)
            list(POP_FRONT pending current)
            if(current IN_LIST seen OR NOT TARGET ${current})
                continue()
            endif()
            list(APPEND seen ${current})
            if(current MATCHES "^host_" OR current STREQUAL "test_doubles")
                message(FATAL_ERROR "${logic} links ${current}: logic libraries stay off the host devices")
            endif()
            get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
            if(links)
                list(APPEND pending ${links})
            endif()
            get_target_property(type ${current} TYPE)
            if(NOT type STREQUAL "INTERFACE_LIBRARY")
                get_target_property(links ${current} LINK_LIBRARIES)
                if(links)
                    list(APPEND pending ${links})
                endif()
            endif()
        endwhile()
    endforeach()
endfunction()
