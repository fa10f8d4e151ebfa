# SCREC.COM, the screen recorder of the end-to-end tests (never shipped): it
# runs a program under hooks of INT 21h and INT 10h and writes the text
# screen to files at every key read, at every change and at the end.
add_com_program(SCREC
    ${CMAKE_SOURCE_DIR}/tests/dos/recorder/recorder.cpp
    ${CMAKE_SOURCE_DIR}/tests/dos/recorder/hooks.S)
