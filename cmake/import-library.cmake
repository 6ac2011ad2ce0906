# Writes the import library of TVKRMD.dll from the module definition file
# the linker wrote: the entries whose callee removes the arguments are
# listed there as "name = name@n"; their import symbols keep the @n (that is
# what callers compiled against the headers refer to) while the DLL exports
# the plain name. Run as: cmake -DDEF=... -DDLL=... -DIMPLIB=... -DDLLTOOL=... -P
file(STRINGS ${DEF} lines)
set(decorated "LIBRARY ${DLL_NAME}\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+([A-Za-z0-9_]+) = ([A-Za-z0-9_]+@[0-9]+)")
    string(APPEND decorated "    ${CMAKE_MATCH_2}\n")
  elseif(line MATCHES "^[ \t]+([A-Za-z0-9_]+)")
    string(APPEND decorated "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
get_filename_component(out_dir ${IMPLIB} DIRECTORY)
file(WRITE ${out_dir}/TVKRMD-imports.def "${decorated}")
execute_process(COMMAND ${DLLTOOL} --kill-at -d ${out_dir}/TVKRMD-imports.def -D ${DLL_NAME} -l ${IMPLIB}
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dlltool failed")
endif()
