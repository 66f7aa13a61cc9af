# Warnings, sanitizers and optional analysis, in one place for every target.
option(TESSAVO_WERROR "Treat warnings as errors" OFF)
set(TESSAVO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")

add_compile_options(-Wall -Wextra)
if(TESSAVO_WERROR)
  add_compile_options(-Werror)
endif()

# Fuzzing: libFuzzer needs clang. The libraries get libFuzzer's coverage
# instrumentation (fuzzer-no-link) and the sanitizers; only the fuzz targets
# link libFuzzer itself, which brings main().
set(TESSAVO_FUZZING OFF)
if(TESSAVO_BUILD_FUZZ)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(TESSAVO_FUZZING ON)
    if(NOT TESSAVO_SANITIZE)
      set(TESSAVO_SANITIZE "address,undefined")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
  else()
    message(WARNING "TESSAVO_BUILD_FUZZ needs clang (CXX=clang++), not ${CMAKE_CXX_COMPILER_ID}: "
                    "the fuzz targets are left out")
  endif()
endif()

if(TESSAVO_SANITIZE)
  add_compile_options(-fsanitize=${TESSAVO_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TESSAVO_SANITIZE})
endif()

option(TESSAVO_CLANG_TIDY "Run clang-tidy while compiling" OFF)
if(TESSAVO_CLANG_TIDY)
  find_program(CLANG_TIDY_EXE NAMES clang-tidy REQUIRED)
  set(CMAKE_CXX_CLANG_TIDY ${CLANG_TIDY_EXE})
endif()
