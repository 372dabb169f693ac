# Project-wide compile options: warnings are errors; sanitizers in the debug preset.
# Windows code casts the FARPROC of GetProcAddress to the real function type; that cast is the idiom.
add_compile_options(-Wall -Wextra -Werror -Wno-missing-field-initializers -Wno-cast-function-type)
# GCC 12 reports false overlaps inside std::string at -O2 and above; the check is kept out of the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-restrict)
endif()
if(WDRX7T_FUZZ)
  # Every object reports its coverage to libFuzzer; the drivers link libFuzzer itself (cmake/Fuzz.cmake).
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "WDRX7T_FUZZ needs clang (the fuzz preset)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_definitions(WDRX7T_FUZZ_COVERAGE)
  add_link_options(-fsanitize=address,undefined)
elseif(WDRX7T_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
