# The fuzz targets' libFuzzer drivers.
#
# WDRX7T_LIBFUZZER is what a driver links for libFuzzer's main: -fsanitize=fuzzer in the fuzz build (clang,
# every object compiled with coverage), otherwise clang's runtime archive where it is installed (a GCC build:
# libFuzzer sees only the drivers' own feature counters), otherwise nothing and no driver is built. The kept
# corpora are replayed by the test programs of every build either way.
if(WDRX7T_FUZZ)
  set(WDRX7T_LIBFUZZER -fsanitize=fuzzer)
else()
  file(GLOB WDRX7T_LIBFUZZER /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
  if(WDRX7T_LIBFUZZER)
    list(GET WDRX7T_LIBFUZZER 0 WDRX7T_LIBFUZZER)
  endif()
endif()

# wdrx7t_fuzz_test(<target> OUT <dir> CORPUS <dir> [MAXLEN <bytes>] [SECONDS <s>])
#
# Runs the driver <target> for a bounded time (20 s unless given) over its kept corpus as a test, and lists it
# for scripts/fuzz (fuzz_targets.txt in the build folder; the fuzz_targets target builds them all).
function(wdrx7t_fuzz_test target)
  cmake_parse_arguments(F "" "OUT;CORPUS;MAXLEN;SECONDS" "" ${ARGN})
  if(NOT F_MAXLEN)
    set(F_MAXLEN 1024)
  endif()
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_test(NAME ${target}
           COMMAND ${PROJECT_SOURCE_DIR}/tests/devmode/run_fuzz.sh $<TARGET_FILE:${target}> ${F_OUT} ${F_SECONDS}
                   ${F_CORPUS} ${F_MAXLEN})
  set_tests_properties(${target} PROPERTIES TIMEOUT 300)
  set_property(GLOBAL APPEND PROPERTY WDRX7T_FUZZ_TARGETS "${target}|${F_CORPUS}|${F_MAXLEN}")
endfunction()

# Writes the list of fuzz targets (name, program, kept corpus, longest input) and the target that builds them.
function(wdrx7t_fuzz_list)
  get_property(entries GLOBAL PROPERTY WDRX7T_FUZZ_TARGETS)
  set(lines "")
  set(names "")
  foreach(entry IN LISTS entries)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 name)
    list(GET parts 1 corpus)
    list(GET parts 2 maxlen)
    string(APPEND lines "${name} $<TARGET_FILE:${name}> ${corpus} ${maxlen}\n")
    list(APPEND names ${name})
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.txt CONTENT "${lines}")
  add_custom_target(fuzz_targets)
  if(names)
    add_dependencies(fuzz_targets ${names})
  endif()
  # The targets install and load the whole driver directory: every module, the descriptions and the key file.
  get_property(modules GLOBAL PROPERTY WDRX7T_MODULES)
  foreach(entry IN LISTS modules)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 module)
    list(GET parts 2 file)
    if(file MATCHES "^${WDRX7T_DRIVER_DIR}/")
      add_dependencies(fuzz_targets ${module})
    endif()
  endforeach()
  foreach(data wdrx7t_descriptions wdrx7t_keyfile)
    if(TARGET ${data})
      add_dependencies(fuzz_targets ${data})
    endif()
  endforeach()
endfunction()
