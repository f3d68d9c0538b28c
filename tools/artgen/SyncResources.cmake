# Brings the build's resource folder up to date with the source tree's
# resources and the pictures artgen draws, without a reader ever finding a
# picture missing or half written: tests may be running while the build goes
# on. Everything is made afresh in a folder beside OUT; only the files whose
# bytes changed are moved into OUT (a rename, so a reader sees the old file or
# the new one), and files no longer made leave it. A generator relinked but
# drawing the same pictures therefore changes no file.
#
#   cmake -DARTGEN=<artgen> -DSOURCE=<resources> -DOUT=<folder> -P SyncResources.cmake
cmake_minimum_required(VERSION 3.25)

foreach(arg ARTGEN SOURCE OUT)
  if(NOT DEFINED ${arg})
    message(FATAL_ERROR "SyncResources: ${arg} is not given")
  endif()
endforeach()

set(stage "${OUT}.making")
file(REMOVE_RECURSE "${stage}")
file(COPY "${SOURCE}/" DESTINATION "${stage}")
execute_process(COMMAND "${ARTGEN}" "${stage}" RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  file(REMOVE_RECURSE "${stage}")
  message(FATAL_ERROR "SyncResources: artgen failed (${drawn})")
endif()

file(GLOB_RECURSE made RELATIVE "${stage}" "${stage}/*")
foreach(f IN LISTS made)
  if(EXISTS "${OUT}/${f}")
    file(SHA256 "${stage}/${f}" new)
    file(SHA256 "${OUT}/${f}" old)
    if(new STREQUAL old)
      continue()
    endif()
  endif()
  get_filename_component(folder "${OUT}/${f}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(RENAME "${stage}/${f}" "${OUT}/${f}")
endforeach()

file(GLOB_RECURSE kept RELATIVE "${OUT}" "${OUT}/*")
foreach(f IN LISTS kept)
  if(NOT f IN_LIST made)
    file(REMOVE "${OUT}/${f}")
  endif()
endforeach()
file(REMOVE_RECURSE "${stage}")
