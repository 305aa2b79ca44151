# Compiler settings shared by every target of the project.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_library(korvane_warnings INTERFACE)
target_compile_options(korvane_warnings INTERFACE -Wall -Wextra)

if(KORVANE_SANITIZE AND KORVANE_SANITIZE_THREAD)
    message(FATAL_ERROR "KORVANE_SANITIZE and KORVANE_SANITIZE_THREAD need separate build directories")
endif()

if(KORVANE_SANITIZE)
    # -O1 keeps the sanitized test build fast enough for the converter tests.
    add_compile_options(-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

if(KORVANE_SANITIZE_THREAD)
    # -O1 as above; the race reports need the frame pointers and line numbers.
    add_compile_options(-O1 -g -fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()
