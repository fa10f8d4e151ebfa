# The Linux build: vestrik, vestrik-setup, the tests and the benchmarks.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
include_directories(${CMAKE_SOURCE_DIR})

add_library(vestrik_system STATIC ${VESTRIK_SYSTEM_SOURCES})

# POSIX files, environment and search: shared by the real host platform and
# the simulated one.
file(GLOB HOST_FILE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/host/files*.cpp)
# (Each target is made once its sources are in the tree.)
if(NOT HOST_FILE_SOURCES)
    set(HOST_FILE_SOURCES ${CMAKE_SOURCE_DIR}/src/platform/common/console.cpp)
endif()
add_library(vestrik_host_files STATIC ${HOST_FILE_SOURCES})

file(GLOB HOST_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/host/*.cpp)
list(FILTER HOST_PLATFORM_SOURCES EXCLUDE REGEX "/files[^/]*\\.cpp$")
if(HOST_PLATFORM_SOURCES AND EXISTS ${CMAKE_SOURCE_DIR}/src/platform/host/entry/main.cpp)
    add_library(vestrik_host_platform STATIC ${HOST_PLATFORM_SOURCES})
    add_executable(vestrik ${CMAKE_SOURCE_DIR}/src/platform/host/entry/main.cpp)
    target_link_libraries(vestrik vestrik_system vestrik_host_platform vestrik_host_files vestrik_system)
    # The C++ runtime linked in: a faster start, and still the system's libc
    # (which faketime needs to reach the clock calls).
    target_link_options(vestrik PRIVATE -static-libstdc++ -static-libgcc)
endif()

if(VESTRIK_SETUP_SOURCES AND TARGET vestrik_host_platform AND EXISTS ${CMAKE_SOURCE_DIR}/tools/setup/port_host.cpp)
    add_executable(vestrik-setup ${VESTRIK_SETUP_SOURCES} ${CMAKE_SOURCE_DIR}/tools/setup/port_host.cpp)
    target_link_libraries(vestrik-setup vestrik_system vestrik_host_platform vestrik_host_files vestrik_system)
    target_link_options(vestrik-setup PRIVATE -static-libstdc++ -static-libgcc)
endif()

# The rest is the tests and benchmarks; `make run` and `make install` build
# without them (and without GoogleTest, Python and Google Benchmark).
option(VESTRIK_TESTS "Build the tests and benchmarks" ON)
if(NOT VESTRIK_TESTS)
    return()
endif()

file(GLOB SIM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/sim/*.cpp)
add_library(vestrik_sim STATIC ${SIM_SOURCES})

enable_testing()
find_package(GTest REQUIRED)
file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
list(FILTER UNIT_TEST_SOURCES EXCLUDE REGEX "/fixture\\.cpp$")
if(UNIT_TEST_SOURCES)
    list(APPEND UNIT_TEST_SOURCES ${CMAKE_SOURCE_DIR}/tests/unit/fixture.cpp)
endif()
if(UNIT_TEST_SOURCES)
    add_executable(vestrik_tests ${UNIT_TEST_SOURCES})
    target_link_libraries(vestrik_tests vestrik_system vestrik_sim vestrik_host_files vestrik_system GTest::gtest_main)
    include(GoogleTest)
    gtest_discover_tests(vestrik_tests DISCOVERY_TIMEOUT 60)
endif()

# End-to-end tests: each tests/e2e/test_*.py is one CTest test; it gets the
# build directories and runs the real programs (vestrik in a pseudo-terminal,
# VESTRIK.COM in DOSBox).
find_package(Python3 COMPONENTS Interpreter REQUIRED)
file(GLOB E2E_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
foreach(t ${E2E_TESTS})
    get_filename_component(name ${t} NAME_WE)
    add_test(NAME e2e.${name}
        COMMAND ${Python3_EXECUTABLE} ${t}
            --host-bin ${CMAKE_BINARY_DIR}/bin
            --dos-dir ${CMAKE_SOURCE_DIR}/build/dos)
    set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 900)
endforeach()

# Further host targets of single pieces (test helpers and the like).
file(GLOB HOST_EXTRA_CMAKE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/host-extra-*.cmake)
foreach(f ${HOST_EXTRA_CMAKE})
    include(${f})
endforeach()

file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
find_package(benchmark QUIET)
if(benchmark_FOUND AND BENCH_SOURCES)
    foreach(b ${BENCH_SOURCES})
        get_filename_component(name ${b} NAME_WE)
        add_executable(${name} ${b})
        target_link_libraries(${name} vestrik_system vestrik_sim vestrik_host_files vestrik_system benchmark::benchmark)
    endforeach()
endif()
