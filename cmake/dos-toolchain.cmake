# Cross build for real-mode DOS with the system's own g++: 16-bit code for a
# 386 or later, no C++ runtime, linked into a flat .COM image.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)

# Nothing can be linked or run while CMake probes the compilers.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(DOS_MACHINE_FLAGS "-m16 -march=i386 -mno-mmx -mno-sse -mpreferred-stack-boundary=2")
set(DOS_FREESTANDING_FLAGS "-Os -ffreestanding -fno-pic -fno-asynchronous-unwind-tables -fno-stack-protector -fcf-protection=none -ffunction-sections -fdata-sections -nostdlib")

set(CMAKE_C_FLAGS_INIT "${DOS_MACHINE_FLAGS} ${DOS_FREESTANDING_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${DOS_MACHINE_FLAGS} ${DOS_FREESTANDING_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics")
set(CMAKE_ASM_FLAGS_INIT "${DOS_MACHINE_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -Wl,--gc-sections -Wl,--build-id=none -Wl,-z,noexecstack -Wl,--no-warn-rwx-segments")

# Never look for host libraries or headers.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
