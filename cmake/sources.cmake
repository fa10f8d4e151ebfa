# The source files of every program, named one by one (paths from the top of
# the tree). cmake/host.cmake, cmake/dos.cmake and cmake/fuzz.cmake build
# their libraries and programs from these lists; a new file goes into its
# list here.

# The system code: the same files go into VESTRIK.COM, vestrik, the tests and
# the fuzz targets.
set(VESTRIK_SYSTEM_SOURCES
    src/base/decimal.cpp
    src/config/config.cpp
    src/config/password_form.cpp
    src/config/settings_table.cpp
    src/control/configuration_change.cpp
    src/control/help.cpp
    src/control/installation.cpp
    src/control/lock_seal.cpp
    src/control/main_flow.cpp
    src/control/resident_lock.cpp
    src/crypto/crc32.cpp
    src/crypto/sha256.cpp
    src/entry/key_table.cpp
    src/entry/prompt.cpp
    src/lockout/countdown.cpp
    src/lockout/denial.cpp
    src/lockout/lockout_file.cpp
    src/platform/common/clock_and_end.cpp
    src/platform/common/console.cpp
    src/platform/common/error_meaning.cpp
    src/platform/common/files.cpp
    src/platform/common/text_tail.cpp
    src/platform/common/services.cpp
    src/records/audit_log.cpp
    src/records/journal.cpp
    src/records/record_texts.cpp
    src/records/review.cpp
    src/screen/banner.cpp
    src/screen/wipe.cpp)

# The configuration tool's own code (the key table and the file formats it
# shares with the lock come from the system code above), and its port to
# each platform.
set(VESTRIK_SETUP_SOURCES
    tools/setup/message.cpp
    tools/setup/setting_options.cpp
    tools/setup/password_store.cpp
    tools/setup/options.cpp
    tools/setup/password_keys.cpp
    tools/setup/installation_texts.cpp
    tools/setup/reporting.cpp
    tools/setup/reading.cpp
    tools/setup/showing.cpp
    tools/setup/password_entry.cpp
    tools/setup/writing.cpp
    tools/setup/help_text.cpp
    tools/setup/setup.cpp)
set(VESTRIK_SETUP_HOST_SOURCES tools/setup/port_host.cpp)
set(VESTRIK_SETUP_DOS_SOURCES src/programs/vsetup_dos.cpp tools/setup/port_dos.cpp tools/setup/password_dos.cpp)
# The salt's pool and its seed file, where there is no random source: in
# VSETUP.COM and in the unit tests, not in vestrik-setup.
set(VESTRIK_SETUP_SEED_SOURCES tools/setup/salt_pool.cpp)
# The hashed password's salt and default count on Linux, in the tool's
# core there (the unit tests run the tool with them).
set(VESTRIK_SETUP_PASSWORD_HOST_SOURCES tools/setup/password_host.cpp)

# The installer's own code (VINSTALL.COM, vestrik-install): the rules of
# the start-up files and their change safe against power cuts; its disk on
# Linux (a folder tree or an image through mtools).
set(VESTRIK_INSTALL_SOURCES tools/install/startup_rules.cpp tools/install/startup_change.cpp)
# Its run (into the programs; the unit tests take the rules and the change).
set(VESTRIK_INSTALL_RUN_SOURCES tools/install/installer.cpp)
set(VESTRIK_INSTALL_HOST_DISK_SOURCES tools/install/port_disk_host.cpp tools/install/port_files.cpp)
# Its Linux port beyond the disk (over the configuration tool's Linux port)
# and its entry.
set(VESTRIK_INSTALL_HOST_SOURCES tools/install/port_host.cpp tools/setup/port_host.cpp)
set(INSTALL_HOST_ENTRY_SOURCES src/programs/vestrik_install_host.cpp)
# VINSTALL.COM: its entry, its DOS port and the configuration tool's DOS
# port it reads its command line and standard input through.
set(VESTRIK_INSTALL_DOS_SOURCES src/programs/vinstall_dos.cpp tools/install/port_dos.cpp tools/install/port_files.cpp
    tools/setup/port_dos.cpp)

# The Linux platform: POSIX files, environment and search (shared with the
# simulated machine), the hash's compression in portable C++ and the text's
# loop into the console's cells, and the file port of the programs over them (the
# unit tests have their own, which fails calls on request); the terminal's
# pure parts, the key decoder and the
# renderer (shared with the unit tests); the terminal module of both
# programs (modes and signals, keys, UTF-8 output), the lock's console on
# it and the machine.
set(LINUX_FILE_SOURCES src/platform/host/files.cpp src/platform/host/file_block.cpp
    src/platform/host/sha256_compress.cpp src/platform/host/text_cells.cpp)
set(HOST_FILE_SOURCES ${LINUX_FILE_SOURCES} src/platform/host/file_port_linux.cpp)
set(FAULT_FILE_SOURCES ${LINUX_FILE_SOURCES} src/platform/host/file_faults.cpp)
set(HOST_PURE_TERMINAL_SOURCES src/platform/host/keydecode.cpp src/platform/host/terminal_render.cpp)
set(HOST_PLATFORM_SOURCES
    src/platform/host/machine.cpp
    src/platform/host/terminal.cpp
    src/platform/host/terminal_keys.cpp
    src/platform/host/terminal_modes.cpp
    src/platform/host/terminal_output.cpp)

# The simulated machine of the tests: the platform's test double, and the
# tests' side of it (the system's state reset, the screen read from the
# console, the whole program run on it).
set(SIM_SOURCES src/platform/sim/sim.cpp tests/sim_runner/simulated_run.cpp)

# The DOS platform: start-up code, the glove box, console, clock, files, exit,
# the hash's compression in machine code.
set(DOS_PLATFORM_SOURCES
    src/platform/dos/crt0.S
    src/platform/dos/machine.cpp
    src/platform/dos/console_dos.cpp
    src/platform/dos/clock_dos.cpp
    src/platform/dos/files_dos.cpp
    src/platform/dos/file_block_dos.cpp
    src/platform/dos/lines_back_dos.S
    src/platform/dos/keyboard_dos.cpp
    src/platform/dos/program_dos.cpp
    src/platform/dos/run_end_dos.cpp
    src/platform/dos/start_report.cpp
    src/platform/dos/sha256_dos.S)
set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/dos/com.ld)
# The lock of the running PC (VLOCK.COM) on the same platform, with its own
# console, ends of a run and interrupt handlers in place of the lock's, and
# a linker script that puts the resident part first.
set(DOS_RESIDENT_PLATFORM_SOURCES
    src/platform/dos/crt0.S
    src/platform/dos/machine.cpp
    src/platform/dos/clock_dos.cpp
    src/platform/dos/files_dos.cpp
    src/platform/dos/file_block_dos.cpp
    src/platform/dos/lines_back_dos.S
    src/platform/dos/keyboard_dos.cpp
    src/platform/dos/program_dos.cpp
    src/platform/dos/resident_dos.cpp
    src/platform/dos/resident_hooks.S
    src/platform/dos/resident_setup_dos.cpp
    src/platform/dos/sha256_dos.S)
set(DOS_RESIDENT_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/dos/resident.ld)

# The programs' entry points: the lock on DOS (VESTRIK.COM) and on Linux
# (vestrik), the setup tool on Linux (vestrik-setup), and the start program of the boot gate (VSTART.COM), which
# runs the lock.
set(DOS_ENTRY_SOURCES src/programs/vestrik_dos.cpp)
set(HOST_ENTRY_SOURCES src/programs/vestrik_host.cpp)
set(SETUP_HOST_ENTRY_SOURCES src/programs/vestrik_setup_host.cpp)
set(DOS_START_SOURCES src/programs/vstart.cpp)
set(DOS_RESIDENT_SOURCES src/programs/vlock_dos.cpp)

# Unit tests (GoogleTest, on the simulated machine).
set(UNIT_TEST_SOURCES
    tests/unit/fixture.cpp
    tests/unit/banner_test.cpp
    tests/unit/config_test.cpp
    tests/unit/configuration_change_test.cpp
    tests/unit/cut_points.cpp
    tests/unit/console_sequence_test.cpp
    tests/unit/console_test.cpp
    tests/unit/crypto_test.cpp
    tests/unit/file_faults_test.cpp
    tests/unit/files_test.cpp
    tests/unit/help_test.cpp
    tests/unit/host_keydecode_test.cpp
    tests/unit/install_rules_test.cpp
    tests/unit/installation_test.cpp
    tests/unit/key_table_test.cpp
    tests/unit/lock_seal_test.cpp
    tests/unit/lockout_countdown_test.cpp
    tests/unit/lockout_denial_test.cpp
    tests/unit/lockout_file_test.cpp
    tests/unit/main_flow_test.cpp
    tests/unit/monochrome_test.cpp
    tests/unit/prompt_test.cpp
    tests/unit/records_append_failures_test.cpp
    tests/unit/records_audit_log_test.cpp
    tests/unit/records_journal_test.cpp
    tests/unit/records_review_test.cpp
    tests/unit/resident_lock_test.cpp
    tests/unit/setup_tool_test.cpp
    tests/unit/startup_change_test.cpp
    tests/unit/terminal_render_test.cpp
    tests/unit/utf8_test.cpp
    tests/unit/wipe_test.cpp)

# The setup tool's Linux port on its own (GoogleTest, the real standard
# input).
set(SETUP_PORT_HOST_TEST_SOURCES tests/unit/setup_port_host_test.cpp)

# Sequences that run alike on DOS (test programs in DOSBox) and on the host
# (the unit tests and the helpers of tests/dos/host), for comparison.
set(CONSOLE_SEQUENCE_SOURCES tests/shared/console_sequence.cpp)
set(SERVICE_SEQUENCE_SOURCES tests/shared/service_sequence.cpp)
set(NUMBER_REPORT_SOURCES tests/shared/number_report.cpp)
set(CRYPTO_REPORT_SOURCES tests/shared/crypto_report.cpp)
# The cases of the file layer: the unit tests run them with the Linux files,
# FILECASE.COM with the DOS files.
set(FILE_CASES_SOURCES tests/shared/file_cases.cpp)

# End-to-end tests: each is one CTest test.
set(E2E_TESTS
    test_demo
    test_dist
    test_docs_tree
    test_dos_big_files
    test_dos_console
    test_dos_files
    test_dos_foundation
    test_dos_hidden_records
    test_dos_interrupts
    test_dos_platform
    test_dos_review
    test_dos_video
    test_floppy
    test_freedos_boot
    test_freedos_full_disk
    test_freedos_resident
    test_freedos_install
    test_freedos_install_cuts
    test_freedos_start
    test_fuzz_smoke
    test_host_basic
    test_host_files
    test_host_screen
    test_install
    test_layers
    test_lock_help
    test_password_hash
    test_password_hashed
    test_power_cut
    test_quiet_build
    test_readme_sizes
    test_salts
    test_scenarios
    test_setup_attributes
    test_setup_dos
    test_setup_host
    test_start_check
    test_vestrik_install)

# Benchmarks built with Google Benchmark (bench/NAME.cpp).
set(BENCHMARKS
    lockout_drawing
    records_review)

# libFuzzer targets of the file readers (tests/fuzz/fuzz_NAME.cpp).
set(FUZZ_HARNESS_SOURCES tests/fuzz/harness.cpp)
set(FUZZ_TARGETS password settings lockout review append start)
