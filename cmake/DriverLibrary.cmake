# wdrx7t_module(<target> FILE <name> DEF <module-definition file> [DIR <output dir>] SOURCES ...)
#
# Builds one Windows-style module: an ELF shared object whose file name is exactly the Windows one
# (for example WDRX7T_U.DLL). The module exports exactly the names of its .def file, with C linkage,
# plus its entry point; everything else stays hidden. It links only against libwinplat. The linker's map of
# the module is written beside its build files; the target property WDRX7T_LINK_MAP names it.
function(wdrx7t_module target)
  cmake_parse_arguments(M "" "FILE;DEF;DIR" "SOURCES" ${ARGN})
  if(NOT M_DIR)
    set(M_DIR ${WDRX7T_DRIVER_DIR})
  endif()
  add_library(${target} SHARED ${M_SOURCES})
  get_filename_component(stem ${M_FILE} NAME_WE)
  get_filename_component(ext ${M_FILE} EXT)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${ext}
    LIBRARY_OUTPUT_DIRECTORY ${M_DIR}
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)

  # The module-definition file is the one list of exports; the linker's version script is made from it.
  get_filename_component(def ${M_DEF} ABSOLUTE)
  file(STRINGS ${def} lines)
  set(names "")
  set(in_exports FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "^;" OR line STREQUAL "")
      continue()
    elseif(line MATCHES "^EXPORTS$")
      set(in_exports TRUE)
    elseif(line MATCHES "^(LIBRARY|ENTRY)[ \t]")
      if(line MATCHES "^ENTRY[ \t]+([A-Za-z0-9_]+)")
        string(APPEND names "    ${CMAKE_MATCH_1};\n")
      endif()
    elseif(in_exports)
      string(REGEX MATCH "^[A-Za-z0-9_@]+" name "${line}")
      string(APPEND names "    ${name};\n")
    endif()
  endforeach()
  set(vs ${CMAKE_CURRENT_BINARY_DIR}/${target}.version)
  file(WRITE ${vs}.in "{\n  global:\n${names}  local: *;\n};\n")
  configure_file(${vs}.in ${vs} COPYONLY)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${vs} ${def})
  target_link_options(${target} PRIVATE -Wl,--version-script=${vs})
  # Every name a module uses is resolved when it links, except under clang's sanitizers: their runtime is
  # linked into the executable only, and a module finds it there when it loads.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (WDRX7T_SANITIZE OR WDRX7T_FUZZ)))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  # The linker's map: which object each of the module's functions came from (tests/linkmaps reads it).
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE -Wl,-Map=${map})
  set_target_properties(${target} PROPERTIES WDRX7T_LINK_MAP ${map})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  target_link_libraries(${target} PRIVATE winplat)
  set_property(GLOBAL APPEND PROPERTY WDRX7T_MODULES "${target}|${def}|${M_DIR}/${M_FILE}")
endfunction()
