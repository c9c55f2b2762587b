# Compiler settings shared by every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CCACHE_PROGRAM}")
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(VELKARON_SANITIZE)
    set(_velkaron_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_compile_options(${_velkaron_sanitize_flags})
    add_link_options(${_velkaron_sanitize_flags})
endif()

# Precompiled Qt headers shorten the sanitizer build of the tests (scripts/test.sh turns them
# on). Off by default, so that an ordinary build shows a source that lacks an include.
option(VELKARON_PRECOMPILED_HEADERS "Precompile the Qt headers of the libraries and tests" OFF)

# velkaron_precompile(<target> <header> ...)
# With VELKARON_PRECOMPILED_HEADERS, the headers are precompiled for the target's own sources.
function(velkaron_precompile target)
    if(VELKARON_PRECOMPILED_HEADERS)
        target_precompile_headers(${target} PRIVATE ${ARGN})
    endif()
endfunction()
