# The libFuzzer targets of tests/fuzz (built by tests/fuzz/build.sh with
# clang++): the system code, the simulated platform and the POSIX files
# layer of the host build, instrumented for coverage, AddressSanitizer and
# UndefinedBehaviorSanitizer. The targets land in bin/fuzz_NAME.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
add_compile_options(-g -O1 -fno-omit-frame-pointer ${FUZZ_SANITIZERS} -fsanitize=fuzzer-no-link)

# The screen's cell store and the simulated machine are no readers: their
# loops over 2000 cells need no comparison tracing, which would slow every
# countdown step down many times.
set_source_files_properties(src/platform/common/console.cpp ${SIM_SOURCES}
    PROPERTIES COMPILE_OPTIONS -fno-sanitize-coverage=trace-cmp)

add_library(fuzz_common OBJECT
    ${VESTRIK_SYSTEM_SOURCES} ${SIM_SOURCES} ${HOST_FILE_SOURCES} ${FUZZ_HARNESS_SOURCES})
foreach(name ${FUZZ_TARGETS})
    add_executable(fuzz_${name} tests/fuzz/fuzz_${name}.cpp)
    target_link_libraries(fuzz_${name} PRIVATE fuzz_common)
    target_link_options(fuzz_${name} PRIVATE ${FUZZ_SANITIZERS} -fsanitize=fuzzer)
endforeach()
