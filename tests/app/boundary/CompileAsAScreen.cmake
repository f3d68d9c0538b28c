# cmake -DCOMPILER=<c++> -DINCLUDES=<dirs> -DDEFINITIONS=<definitions of the
#       screen library> -DREFUSED=<case> -DSOURCE=<file> -DOBJECT=<file> -DNM=<nm>
#       -DCHECK=<cmake/NoThreadOfTheirOwn.cmake> -P CompileAsAScreen.cmake
# Compiles the source as a screen library compiles its own, and reads the
# object as the library is read once built. Fails where either refuses it,
# the compiler's or the check's words printed as they come.

list(TRANSFORM INCLUDES PREPEND "-I")
list(TRANSFORM DEFINITIONS PREPEND "-D")
execute_process(COMMAND ${COMPILER} -std=c++20 -O0 -c ${INCLUDES} ${DEFINITIONS} -DNX_REFUSED=${REFUSED} ${SOURCE}
                        -o ${OBJECT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} does not compile as a screen")
endif()
set(FILE ${OBJECT})
include(${CHECK})
