# Warnings, sanitizers and optional analysis, in one place for every target.
option(TESSAVO_WERROR "Treat warnings as errors" OFF)
set(TESSAVO_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined")

add_compile_options(-Wall -Wextra)
if(TESSAVO_WERROR)
  add_compile_options(-Werror)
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
