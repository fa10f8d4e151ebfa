# The DOS build: VESTRIK.COM (the lock), VSETUP.COM (the configuration tool),
# VINSTALL.COM (the installer), VSTART.COM (the start program that runs the
# lock at boot), VLOCK.COM (the lock of the running PC)
# and the test-only programs under tests/dos. Every program is one flat .COM
# image made by the linker script of src/platform/dos.

# The machine flags come from cmake/dos-toolchain.cmake; flags given on the
# command line replace them, and without -m16 the result is not DOS code.
if(NOT CMAKE_CXX_FLAGS MATCHES "-m16" OR NOT CMAKE_CXX_FLAGS MATCHES "-ffreestanding")
    message(FATAL_ERROR "CMAKE_CXX_FLAGS lack the DOS machine flags of cmake/dos-toolchain.cmake: ${CMAKE_CXX_FLAGS}")
endif()

# The platform and the system code, compiled once for every program.
add_library(dos_platform OBJECT ${DOS_PLATFORM_SOURCES})
add_library(dos_resident_platform OBJECT ${DOS_RESIDENT_PLATFORM_SOURCES})
add_library(dos_system OBJECT ${VESTRIK_SYSTEM_SOURCES})

# A .COM program from its own sources plus the system and the platform; the
# linker keeps only what is reached from the start-up code.
# The image goes to NAME.COM, or to the file the variable COM_IMAGE names
# when it is set (the start program's, which is sealed afterwards);
# COM_PLATFORM and COM_LINKER_SCRIPT, when set, name another platform
# library and linker script (the resident lock's).
function(add_com_program name)
    if(NOT COM_IMAGE)
        set(COM_IMAGE ${CMAKE_BINARY_DIR}/${name}.COM)
    endif()
    if(NOT COM_PLATFORM)
        set(COM_PLATFORM dos_platform)
    endif()
    if(NOT COM_LINKER_SCRIPT)
        set(COM_LINKER_SCRIPT ${DOS_LINKER_SCRIPT})
    endif()
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE dos_system ${COM_PLATFORM})
    set_target_properties(${name} PROPERTIES
        OUTPUT_NAME ${name}
        SUFFIX ".elf"
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/elf
        LINK_DEPENDS ${COM_LINKER_SCRIPT})
    target_link_options(${name} PRIVATE
        -T ${COM_LINKER_SCRIPT}
        -Wl,-Map=${CMAKE_BINARY_DIR}/elf/${name}.map
        -Wl,--no-undefined
        -Wl,--orphan-handling=error)
    add_custom_command(TARGET ${name} POST_BUILD
        COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${COM_IMAGE}
        COMMENT "${name}.COM"
        VERBATIM)
endfunction()

add_com_program(VESTRIK ${DOS_ENTRY_SOURCES})
add_com_program(VSETUP ${VESTRIK_SETUP_SOURCES} ${VESTRIK_SETUP_DOS_SOURCES} ${VESTRIK_SETUP_SEED_SOURCES})
add_com_program(VINSTALL ${VESTRIK_INSTALL_SOURCES} ${VESTRIK_INSTALL_RUN_SOURCES} ${VESTRIK_INSTALL_DOS_SOURCES})
# The installer's deepest calls take under 2 KiB of stack (gcc's
# -fstack-usage along its longest chains: the run, a change of a start-up
# file and a file read; the password's hash); it copies files through a
# buffer of its own, not on the stack. 3 KiB leave the interrupts that run
# on it their room.
target_link_options(VINSTALL PRIVATE -Wl,--defsym=comStackSize=0xC00)

# VSTART.COM runs only the VESTRIK.COM of its own build: once both are
# linked, tools/seal.py writes the lock's length and CRC-32 into the start
# program's seal (src/control/lock_seal.h); a new lock makes a new seal.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
set(COM_IMAGE ${CMAKE_BINARY_DIR}/elf/VSTART-unsealed.COM)
add_com_program(VSTART ${DOS_START_SOURCES})
unset(COM_IMAGE)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/VSTART.COM
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/seal.py ${CMAKE_BINARY_DIR}/elf/VSTART-unsealed.COM
            ${CMAKE_BINARY_DIR}/VESTRIK.COM ${CMAKE_BINARY_DIR}/VSTART.COM
    DEPENDS VSTART VESTRIK ${CMAKE_SOURCE_DIR}/tools/seal.py
    COMMENT "VSTART.COM sealed with VESTRIK.COM"
    VERBATIM)
add_custom_target(vstart_sealed ALL DEPENDS ${CMAKE_BINARY_DIR}/VSTART.COM)

# VLOCK.COM: the resident part first, the start-up part after it
# (resident.ld); the link keeps its relocations for the check that nothing
# resident refers to the start-up part, which DOS gets back.
set(COM_PLATFORM dos_resident_platform)
set(COM_LINKER_SCRIPT ${DOS_RESIDENT_LINKER_SCRIPT})
add_com_program(VLOCK ${DOS_RESIDENT_SOURCES})
unset(COM_PLATFORM)
unset(COM_LINKER_SCRIPT)
target_link_options(VLOCK PRIVATE -Wl,--emit-relocs)
add_custom_command(TARGET VLOCK POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/check_resident.py $<TARGET_FILE:VLOCK>
    COMMENT "VLOCK.COM: nothing resident refers to the start-up part"
    VERBATIM)

# Test-only programs (never shipped), run by the end-to-end tests in DOSBox.
add_com_program(BLOCKREP tests/dos/blockrep.cpp ${NUMBER_REPORT_SOURCES})
add_com_program(CLOCKREP tests/dos/clockrep.cpp ${NUMBER_REPORT_SOURCES})
add_com_program(CRYPTVEC tests/dos/cryptvec.cpp ${CRYPTO_REPORT_SOURCES})
add_com_program(CONSEQ tests/dos/conseq.cpp ${CONSOLE_SEQUENCE_SOURCES})
add_com_program(COUNTER tests/dos/counter.cpp)
add_com_program(FILECASE tests/dos/filecase.cpp ${FILE_CASES_SOURCES})
add_com_program(DLYBENCH tests/dos/dlybench.cpp ${NUMBER_REPORT_SOURCES})
add_com_program(KEYSTUFF tests/dos/keystuff.cpp)
add_com_program(MCBWALK tests/dos/mcbwalk.cpp)
add_com_program(LCKBENCH tests/dos/lckbench.cpp ${NUMBER_REPORT_SOURCES})
add_com_program(PWBENCH tests/dos/pwbench.cpp tools/setup/password_dos.cpp ${NUMBER_REPORT_SOURCES})
add_com_program(PRSBENCH tests/dos/prsbench.cpp ${NUMBER_REPORT_SOURCES})
add_com_program(MEMLEFT tests/dos/memleft.cpp)
add_com_program(READSCAN tests/dos/readscan.cpp)
add_com_program(SCRDUMP tests/dos/scrdump.cpp)
add_com_program(SECWAIT tests/dos/secwait.cpp ${NUMBER_REPORT_SOURCES})
add_com_program(SVCSEQ tests/dos/svcseq.cpp ${SERVICE_SEQUENCE_SOURCES})
add_com_program(TICKREP tests/dos/tickrep.cpp)
add_com_program(TSRSTUB tests/dos/tsrstub.cpp)
add_com_program(VIDMODE tests/dos/vidmode.cpp)
# INTCHECK.COM, the interrupt primitive against a stand-in service: a test
# program with an interrupt handler of its own in assembly.
add_com_program(INTCHECK tests/dos/intcheck/intcheck.cpp tests/dos/intcheck/handlers.S)
# SCREC.COM, the screen recorder: it runs a program under hooks of INT 21h
# and INT 10h and writes the text screen to files at every key read, at
# every change and at the end.
add_com_program(SCREC tests/dos/recorder/recorder.cpp tests/dos/recorder/hooks.S)
