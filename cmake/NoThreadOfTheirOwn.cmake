# cmake -DNM=<nm> -DFILE=<archive or object> [-DKEEP=ON] -P NoThreadOfTheirOwn.cmake
# Fails when the compiled screens start a thread of their own: std::thread
# (and what is made of it, std::jthread, std::async) starts one through the
# standard library's one call, a thread of the C library's through
# pthread_create. A screen's request runs on its exchange's worker, which the
# exchange's library starts. What fails is removed (unless KEEP), so that the
# next build makes it again rather than keep it.

execute_process(COMMAND ${NM} --undefined-only --portability -A ${FILE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${FILE}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
set(found)
foreach(line IN LISTS symbols)
  # "archive[member]: symbol U", or "object: symbol U"
  if(line MATCHES "^(.*): (_ZNSt6thread15_M_start_thread[^ ]*|pthread_create[^ ]*) U")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  list(JOIN found "\n  " where)
  if(NOT KEEP)
    file(REMOVE ${FILE})
  endif()
  message(FATAL_ERROR "a screen starts a thread of its own in\n  ${where}\n"
                      "a screen's request runs on its exchange's worker: Exchange(screen).send(request, step)")
endif()
