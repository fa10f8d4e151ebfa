# The Linux build: vestrik, vestrik-setup, the tests and the benchmarks.
# Every library is an object library; a program names the layers it is made
# of, each once: its own code, the system code, then the platform below it.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

add_library(vestrik_system OBJECT ${VESTRIK_SYSTEM_SOURCES})
add_library(vestrik_host_files OBJECT ${HOST_FILE_SOURCES})
add_library(vestrik_pure_terminal OBJECT ${HOST_PURE_TERMINAL_SOURCES})
# The configuration tool's core, over the port of setup_port.h.
add_library(vestrik_setup OBJECT ${VESTRIK_SETUP_SOURCES} ${VESTRIK_SETUP_PASSWORD_HOST_SOURCES})
add_library(vestrik_host_platform OBJECT ${HOST_PLATFORM_SOURCES})
# The installer's core.
add_library(vestrik_install OBJECT ${VESTRIK_INSTALL_SOURCES} ${VESTRIK_INSTALL_HOST_DISK_SOURCES})

# What a program uses of the C++ runtime is linked in, and the system's libc
# stays shared (faketime needs to reach its clock calls). The lock's own
# code uses nothing of the C++ library, so it loads only libc: a short start.
add_executable(vestrik ${HOST_ENTRY_SOURCES})
target_link_libraries(vestrik PRIVATE vestrik_system vestrik_host_platform vestrik_pure_terminal vestrik_host_files)
target_link_options(vestrik PRIVATE -static-libstdc++ -static-libgcc)

add_executable(vestrik-setup ${SETUP_HOST_ENTRY_SOURCES} ${VESTRIK_SETUP_HOST_SOURCES})
target_link_libraries(vestrik-setup PRIVATE vestrik_setup vestrik_system vestrik_host_platform vestrik_pure_terminal vestrik_host_files)
target_link_options(vestrik-setup PRIVATE -static-libstdc++ -static-libgcc)

add_executable(vestrik-install ${INSTALL_HOST_ENTRY_SOURCES} ${VESTRIK_INSTALL_RUN_SOURCES} ${VESTRIK_INSTALL_HOST_SOURCES})
target_link_libraries(vestrik-install PRIVATE vestrik_install vestrik_system vestrik_host_platform vestrik_pure_terminal vestrik_host_files)
target_link_options(vestrik-install PRIVATE -static-libstdc++ -static-libgcc)

# The rest is the tests and benchmarks; `make run` and `make install` build
# without them (and without GoogleTest, Python and Google Benchmark).
option(VESTRIK_TESTS "Build the tests and benchmarks" ON)
if(NOT VESTRIK_TESTS)
    return()
endif()

add_library(vestrik_sim OBJECT ${SIM_SOURCES})
# The Linux files behind the file port of the unit tests, which fails any
# call a test names (src/platform/host/file_faults.h).
add_library(vestrik_fault_files OBJECT ${FAULT_FILE_SOURCES})

enable_testing()
find_package(GTest REQUIRED)
add_executable(vestrik_tests ${UNIT_TEST_SOURCES} ${CONSOLE_SEQUENCE_SOURCES} ${FILE_CASES_SOURCES}
    ${VESTRIK_SETUP_SEED_SOURCES})
target_link_libraries(vestrik_tests PRIVATE vestrik_install vestrik_setup vestrik_system vestrik_sim vestrik_pure_terminal vestrik_fault_files GTest::gtest_main)
target_compile_definitions(vestrik_tests PRIVATE VESTRIK_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures"
                                                  VESTRIK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The file calls of the C library pass through the cut points of
# tests/unit/cut_points.cpp, which end a run after any one of them.
target_link_options(vestrik_tests PRIVATE
    -Wl,--wrap=open,--wrap=write,--wrap=ftruncate,--wrap=rename,--wrap=unlink,--wrap=chmod)
include(GoogleTest)
gtest_discover_tests(vestrik_tests DISCOVERY_TIMEOUT 60)
add_executable(setup_port_host_tests ${SETUP_PORT_HOST_TEST_SOURCES} ${VESTRIK_SETUP_HOST_SOURCES})
target_link_libraries(setup_port_host_tests PRIVATE vestrik_host_platform vestrik_pure_terminal vestrik_host_files GTest::gtest_main)
gtest_discover_tests(setup_port_host_tests DISCOVERY_TIMEOUT 60)

# Host helpers of the end-to-end tests. conseq-sim runs the console sequence
# on the simulated machine, svcseq-host the service sequence with the host's
# files, for comparison with CONSEQ.COM and SVCSEQ.COM in DOSBox;
# vestrik-scenario-sim is the whole lock on the simulated machine, recording
# its screen as SCREC.COM does on DOS.
add_executable(conseq-sim tests/dos/host/conseq_sim.cpp ${CONSOLE_SEQUENCE_SOURCES})
target_link_libraries(conseq-sim PRIVATE vestrik_system vestrik_sim vestrik_host_files)
add_executable(svcseq-host tests/dos/host/svcseq_host.cpp ${SERVICE_SEQUENCE_SOURCES})
target_link_libraries(svcseq-host PRIVATE vestrik_system vestrik_sim vestrik_host_files)
# cryptvec-host runs the password hash over a file of vectors, as
# CRYPTVEC.COM does in DOSBox.
add_executable(cryptvec-host tests/dos/host/cryptvec_host.cpp ${CRYPTO_REPORT_SOURCES})
target_link_libraries(cryptvec-host PRIVATE vestrik_system vestrik_sim vestrik_host_files)
# terminal-replay draws given screens with the host's terminal renderer.
add_executable(terminal-replay tests/host/terminal_replay.cpp)
target_link_libraries(terminal-replay PRIVATE vestrik_system vestrik_host_platform vestrik_pure_terminal vestrik_host_files)
add_executable(vestrik-scenario-sim tests/sim_runner/scenario_sim.cpp)
target_link_libraries(vestrik-scenario-sim PRIVATE vestrik_system vestrik_sim vestrik_host_files)

# End-to-end tests: each gets the build directories and runs the real
# programs (vestrik in a pseudo-terminal, VESTRIK.COM in DOSBox). The DOS
# programs come from the DOS build, which the Makefile names.
set(VESTRIK_DOS_DIR "${CMAKE_BINARY_DIR}/../dos" CACHE PATH "the DOS build whose programs the end-to-end tests run")
find_package(Python3 COMPONENTS Interpreter REQUIRED)
foreach(name ${E2E_TESTS})
    add_test(NAME e2e.${name}
        COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/e2e/${name}.py
            --host-bin ${CMAKE_BINARY_DIR}/bin
            --dos-dir ${VESTRIK_DOS_DIR})
    # The scripts import their library as the package harness of tests/e2e;
    # a script that could run nothing of its own (the FreeDOS floppy missing
    # outside CI, harness/checks.py) ends with 77, which CTest counts as not run.
    set_tests_properties(e2e.${name} PROPERTIES TIMEOUT 900 SKIP_RETURN_CODE 77
        ENVIRONMENT "PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/e2e")
endforeach()
# The installer's power cuts boot the FreeDOS PC some three hundred times.
set_tests_properties(e2e.test_freedos_install_cuts PROPERTIES TIMEOUT 1800)

find_package(benchmark QUIET)
if(benchmark_FOUND)
    foreach(name ${BENCHMARKS})
        add_executable(${name} bench/${name}.cpp)
        target_link_libraries(${name} PRIVATE vestrik_system vestrik_sim vestrik_host_files benchmark::benchmark)
    endforeach()
endif()
