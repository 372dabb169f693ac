# wdrx7t_resources(<module target> RC <file.rc> [INCLUDE <dirs>...] [DEPENDS <files>...])
#
# Compiles a resource script with the standard resource compiler (Debian's x86_64-w64-mingw32-windres,
# C preprocessor of the host, UTF-8 scripts) into standard .res data and embeds it in the module's ELF
# file as the non-loaded section ".rsrc", which the layer's resource functions read. The section adds no
# symbol, so the module's exports stay exactly those of its .def file. One script per module; the
# script includes <winresrc.h> for the constants of resource scripts.
include_guard(GLOBAL)

find_program(WDRX7T_WINDRES NAMES x86_64-w64-mingw32-windres windres REQUIRED)
find_program(WDRX7T_OBJCOPY NAMES objcopy REQUIRED)

function(wdrx7t_resources target)
  cmake_parse_arguments(R "" "RC" "INCLUDE;DEPENDS" ${ARGN})
  if(NOT R_RC)
    message(FATAL_ERROR "wdrx7t_resources(${target}): RC is required")
  endif()
  get_property(done TARGET ${target} PROPERTY WDRX7T_RESOURCE_SCRIPT)
  if(done)
    message(FATAL_ERROR "wdrx7t_resources(${target}): the module already has the resources of ${done}")
  endif()
  get_filename_component(rc ${R_RC} ABSOLUTE)
  get_filename_component(rcdir ${rc} DIRECTORY)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${target}.res)
  set(includes -I${rcdir} -I${PROJECT_SOURCE_DIR}/platform/include)
  foreach(dir IN LISTS R_INCLUDE)
    get_filename_component(dir ${dir} ABSOLUTE)
    list(APPEND includes -I${dir})
  endforeach()
  add_custom_command(
    OUTPUT ${res}
    COMMAND ${WDRX7T_WINDRES} --preprocessor=cpp --preprocessor-arg=-xc -c 65001 ${includes}
            -i ${rc} -O res -o ${res}
    DEPENDS ${rc} ${R_DEPENDS} ${PROJECT_SOURCE_DIR}/platform/include/winresrc.h
    WORKING_DIRECTORY ${rcdir}
    COMMENT "Compiling resources ${rc}"
    VERBATIM)
  add_custom_target(${target}_resources DEPENDS ${res})
  add_dependencies(${target} ${target}_resources)
  # A changed .res relinks the module, and every link is followed by the embedding.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${res})
  set_property(TARGET ${target} PROPERTY WDRX7T_RESOURCE_SCRIPT ${rc})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${WDRX7T_OBJCOPY} --add-section .rsrc=${res} --set-section-flags .rsrc=noload,readonly
            $<TARGET_FILE:${target}>
    VERBATIM)
endfunction()

# wdrx7t_compiled_resources(<module target> SOURCES <glob>)
#
# The resources of a module authored as readable sources (data/resources/, docs/resource-source-format.md):
# the resource compiler tools/rsc turns the sources matching the glob, in name order, into a script and its
# images in the build folder, which wdrx7t_resources compiles and embeds.
function(wdrx7t_compiled_resources target)
  cmake_parse_arguments(R "" "SOURCES" "" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${R_SOURCES})
  list(SORT sources)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/resources/${target}.rc)
  add_custom_command(OUTPUT ${rc}
                     COMMAND rsc -o ${rc} ${sources}
                     DEPENDS rsc ${sources}
                     COMMENT "Resource script and images of ${target}")
  wdrx7t_resources(${target} RC ${rc} DEPENDS ${rc})
endfunction()
