# INTCHECK.COM, the interrupt primitive against a stand-in service (never
# shipped): a test program with an interrupt handler of its own in assembly.
add_com_program(INTCHECK
    ${CMAKE_SOURCE_DIR}/tests/dos/intcheck/intcheck.cpp
    ${CMAKE_SOURCE_DIR}/tests/dos/intcheck/handlers.S)
