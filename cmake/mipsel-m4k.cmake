# Cross toolchain for the PIC32MX1xx/2xx images: Debian's mipsel gcc, used bare-metal for the M4K core.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)
set(CMAKE_ASM_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_OBJCOPY mipsel-linux-gnu-objcopy CACHE FILEPATH "")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The core has no FPU, no MMU-backed PIC and no OS: soft float, absolute code, nothing from the host libc.
set(NORVO_CHIP_FLAGS "-march=m4k -EL -msoft-float -mno-abicalls -fno-pic -G0 -ffreestanding -nostdlib")
set(CMAKE_C_FLAGS_INIT "${NORVO_CHIP_FLAGS}")
set(CMAKE_CXX_FLAGS_INIT "${NORVO_CHIP_FLAGS} -fno-exceptions -fno-rtti -fno-threadsafe-statics -fno-use-cxa-atexit")
set(CMAKE_ASM_FLAGS_INIT "${NORVO_CHIP_FLAGS}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -nostartfiles -static -Wl,--gc-sections -Wl,--no-undefined")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
