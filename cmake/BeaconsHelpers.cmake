# Small helpers shared by the folders' CMakeLists.

# Adds every listed sub-folder that has a CMakeLists.txt, so a piece that is
# not there yet does not break the build of the others.
function(beacons_add_existing_subdirectories)
    foreach(dir IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
            add_subdirectory(${dir})
        endif()
    endforeach()
endfunction()

# beacons_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2)
function(beacons_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    if(NOT BEACONS_TESTS)
        return()
    endif()
    find_package(GTest REQUIRED)
    add_executable(${name} ${T_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
    # One CTest entry per test program: its cases run together and report
    # through GoogleTest's own output.
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "BEACONS_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# beacons_add_fuzzer(NAME SOURCES a.cpp LIBS lib1): a libFuzzer target, built
# only with BEACONS_FUZZ=ON and clang.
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
