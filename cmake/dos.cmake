# The DOS build: VESTRIK.COM (the lock), VSETUP.COM (the configuration tool)
# and the test-only programs under tests/dos. Every program is one flat .COM
# image made by the linker script of src/platform/dos.
include_directories(${CMAKE_SOURCE_DIR})
add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)

# The machine flags come from cmake/dos-toolchain.cmake; flags given on the
# command line replace them, and without -m16 the result is not DOS code.
if(NOT CMAKE_CXX_FLAGS MATCHES "-m16" OR NOT CMAKE_CXX_FLAGS MATCHES "-ffreestanding")
    message(FATAL_ERROR "CMAKE_CXX_FLAGS lack the DOS machine flags of cmake/dos-toolchain.cmake: ${CMAKE_CXX_FLAGS}")
endif()

set(DOS_DIR ${CMAKE_SOURCE_DIR}/src/platform/dos)
set(DOS_LINKER_SCRIPT ${DOS_DIR}/com.ld)

# The platform: start-up code, the glove box, console, clock, files, exit.
add_library(dos_platform OBJECT
    ${DOS_DIR}/crt0.S
    ${DOS_DIR}/machine.cpp
    ${DOS_DIR}/console_dos.cpp
    ${DOS_DIR}/clock_dos.cpp
    ${DOS_DIR}/files_dos.cpp
    ${DOS_DIR}/program_dos.cpp)

# The system code, compiled once for every program that needs it.
add_library(dos_system OBJECT ${VESTRIK_SYSTEM_SOURCES})

# A .COM program from its own sources plus the system and the platform; the
# linker keeps only what is reached from the start-up code.
function(add_com_program name)
    add_executable(${name} ${ARGN} $<TARGET_OBJECTS:dos_system> $<TARGET_OBJECTS:dos_platform>)
    set_target_properties(${name} PROPERTIES
        OUTPUT_NAME ${name}
        SUFFIX ".elf"
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/elf
        LINK_DEPENDS ${DOS_LINKER_SCRIPT})
    target_link_options(${name} PRIVATE
        -T ${DOS_LINKER_SCRIPT}
        -Wl,-Map=${CMAKE_BINARY_DIR}/elf/${name}.map
        -Wl,--no-undefined
        -Wl,--orphan-handling=error)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${CMAKE_BINARY_DIR}/${name}.COM
        COMMENT "${name}.COM"
        VERBATIM)
endfunction()

add_com_program(VESTRIK ${DOS_DIR}/vestrik_entry.cpp)

# The configuration tool, once its sources are in the tree.
if(VESTRIK_SETUP_SOURCES AND EXISTS ${CMAKE_SOURCE_DIR}/tools/setup/port_dos.cpp)
    add_com_program(VSETUP ${VESTRIK_SETUP_SOURCES} ${CMAKE_SOURCE_DIR}/tools/setup/port_dos.cpp)
endif()

# Test-only programs (never shipped): each tests/dos/NAME.cpp with its
# shared pieces from tests/shared becomes NAME.COM (upper case).
file(GLOB DOS_TEST_PROGRAMS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/dos/*.cpp)
file(GLOB DOS_TEST_SHARED CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/shared/*.cpp)
foreach(program ${DOS_TEST_PROGRAMS})
    get_filename_component(stem ${program} NAME_WE)
    string(TOUPPER ${stem} upper)
    add_com_program(${upper} ${program} ${DOS_TEST_SHARED})
endforeach()

# Further DOS targets of single pieces (test helpers and the like).
file(GLOB DOS_EXTRA_CMAKE CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/dos-extra-*.cmake)
foreach(f ${DOS_EXTRA_CMAKE})
    include(${f})
endforeach()
