# vestrik-scenario-sim: the whole lock on the simulated machine, recording
# its screen like SCREC.COM does on DOS (for tests/e2e/test_scenarios.py).
add_executable(vestrik-scenario-sim ${CMAKE_SOURCE_DIR}/tests/sim_runner/scenario_sim.cpp)
target_link_libraries(vestrik-scenario-sim vestrik_system vestrik_sim vestrik_host_files vestrik_system vestrik_host_files)
