# Host helpers of the DOS tests: conseq-sim runs the console sequence of
# tests/shared on the simulated machine, for comparison with CONSEQ.COM in
# DOSBox; the unit tests get the same sequence.
set(CONSOLE_SEQUENCE_SOURCE ${CMAKE_SOURCE_DIR}/tests/shared/console_sequence.cpp)
add_executable(conseq-sim ${CMAKE_SOURCE_DIR}/tests/dos/host/conseq_sim.cpp ${CONSOLE_SEQUENCE_SOURCE})
target_link_libraries(conseq-sim vestrik_system vestrik_sim vestrik_host_files vestrik_system vestrik_host_files)
if(TARGET vestrik_tests)
    target_sources(vestrik_tests PRIVATE ${CONSOLE_SEQUENCE_SOURCE})
endif()

# svcseq-host runs the service sequence of tests/shared with the host's
# files, for comparison with SVCSEQ.COM in DOSBox.
add_executable(svcseq-host ${CMAKE_SOURCE_DIR}/tests/dos/host/svcseq_host.cpp
    ${CMAKE_SOURCE_DIR}/tests/shared/service_sequence.cpp)
target_link_libraries(svcseq-host vestrik_host_files vestrik_system vestrik_host_files)
