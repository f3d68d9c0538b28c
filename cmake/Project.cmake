# Shared build rules. Every folder declares its library with nx_library and its
# test program with nx_test_folder; both take their sources from the folder so
# that adding a file never means editing a list.

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

set(NX_WARNINGS -Wall -Wextra -Wno-unused-parameter)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports impossible overlaps in std::string concatenation at -O3
  # (a known false positive of its -Wrestrict).
  list(APPEND NX_WARNINGS -Wno-restrict)
endif()
if(NX_WERROR)
  list(APPEND NX_WARNINGS -Werror)
endif()

if(NX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # With the sanitizers' instrumentation GCC 12 reports uninitialised reads
    # inside libstdc++ (std::regex, std::function) that cannot happen; the
    # sanitizers themselves check real ones at run time.
    list(APPEND NX_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()

if(NX_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz harnesses need clang (CC=clang CXX=clang++)")
  endif()
  # Every library carries libFuzzer's coverage instrumentation; only the
  # harnesses link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# nx_library(NAME DIR <folder> [INCLUDES <roots...>] [DEPS <targets...>])
# A static library from every .cpp/.c below DIR; an interface library while
# the folder has no sources yet. Its includes are written from INCLUDES, the
# repository's root and the generated sources' unless given.
function(nx_library name)
  cmake_parse_arguments(ARG "" "DIR" "INCLUDES;DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  if(NOT ARG_INCLUDES)
    set(ARG_INCLUDES ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${ARG_INCLUDES})
    target_compile_options(${name} PRIVATE ${NX_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${ARG_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# nx_engine_library(NAME [DEPS <targets...>]): a library of the map engine,
# which reaches its host only through its seam (engine/base/EngineHost.h).
# Its sources see the engine alone: their includes are written from a root
# that holds only engine/, so a header of the platform or of any library of
# ours outside the engine is not found. Its links are the engine's own
# libraries and the system's, checked once every target is known
# (nx_check_engine_links).
set(NX_ENGINE_ROOT ${PROJECT_BINARY_DIR}/engine-root)
file(MAKE_DIRECTORY ${NX_ENGINE_ROOT})
file(CREATE_LINK ${PROJECT_SOURCE_DIR}/engine ${NX_ENGINE_ROOT}/engine SYMBOLIC)
function(nx_engine_library name)
  nx_library(${name} INCLUDES ${NX_ENGINE_ROOT} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY NX_ENGINE_LIBRARIES ${name})
endfunction()

# Fails the configuration on an engine library that links a library of ours
# outside the engine; the system's (imported targets, plain names) it may.
function(nx_check_engine_links)
  get_property(engine GLOBAL PROPERTY NX_ENGINE_LIBRARIES)
  foreach(lib IN LISTS engine)
    get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    get_target_property(own ${lib} LINK_LIBRARIES)
    foreach(link IN LISTS links own)
      if(TARGET ${link} AND NOT link IN_LIST engine)
        get_target_property(imported ${link} IMPORTED)
        if(NOT imported)
          message(FATAL_ERROR "${lib} links ${link}: the engine reaches its host only through its seam "
                              "(engine/base/EngineHost.h) and links only the engine's libraries and the system's")
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL nx_check_engine_links)

# nx_screen_library(NAME [DEPS <targets...>]): a library of screens. What only
# the exchange does for a screen (a worker, a hop to the main thread, a timer
# or delayed perform, a request's spinner, loading box or HUD) does not
# compile in it: the platform declares those calls refused where
# NX_SCREEN_LIBRARY is defined, naming the way to use instead
# (platform/foundation/NXNotInScreens.h). A thread of the standard library's
# cannot be refused where it is declared, so the library, once built, is read
# for one, and the build fails on it (cmake/NoThreadOfTheirOwn.cmake).
function(nx_screen_library name)
  nx_library(${name} ${ARGN})
  target_compile_definitions(${name} PRIVATE NX_SCREEN_LIBRARY)
  add_custom_command(TARGET ${name} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DFILE=$<TARGET_FILE:${name}>
                             -P ${PROJECT_SOURCE_DIR}/cmake/NoThreadOfTheirOwn.cmake
                     VERBATIM)
endfunction()

# nx_test_folder(NAME [DEPS <targets...>] [TIMEOUT <seconds>] [COST <seconds>] [FINGER_STEPS])
# One GoogleTest program from every *_test.cpp in the current folder (and the
# helpers beside them); each test case becomes a CTest test, stopped after
# TIMEOUT seconds (300 unless given). COST is about how long a case takes:
# ctest starts the costliest first, so that on a clean clone, which has no
# timings of its own yet, the long cases do not start last and hold the run up.
# A test touches as a finger does: the steps the platform takes for a finger
# do not compile in it (NX_BY_TOUCH, platform/foundation/NXNotByHand.h), but
# in the platform's own tests of them (FINGER_STEPS). Each program runs in an
# application home of its own (tests/OwnHome.cpp), never in the user's.
function(nx_test_folder name)
  cmake_parse_arguments(ARG "FINGER_STEPS" "TIMEOUT;COST" "DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/OwnHome.cpp)
  target_compile_options(${name} PRIVATE ${NX_WARNINGS})
  if(NOT ARG_FINGER_STEPS)
    target_compile_definitions(${name} PRIVATE NX_BY_TOUCH)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # Every case starts the program anew. Linked as a position-independent
  # executable, a sanitized program had millions of relocations for the
  # loader to apply at each start, half of an empty case's CPU time; at a
  # fixed address the linker applies them once.
  target_link_options(${name} PRIVATE -no-pie)
  # Screens read their pictures and strings from the build's resource folder.
  add_dependencies(${name} resources)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT ${ARG_TIMEOUT} COST ${ARG_COST} ENVIRONMENT "NX_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                       # The programs log to standard error, which ctest shows for a failing test.
                       ENVIRONMENT_MODIFICATION "NX_LOG_STDERR=set:1")
endfunction()

# nx_bench(NAME SOURCES <files...> [DEPS <targets...>])
function(nx_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  # What a benchmark saves or logs stays out of the user's home, as a test's.
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/OwnHome.cpp)
  target_compile_options(${name} PRIVATE ${NX_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
endfunction()

# Debian's libraries, found once for every folder below the root.
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(Freetype REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

# nx_link_whole(TARGET <libraries...>)
# Links libraries whole, so what their files register as the program starts
# (the screens' facts and makers, NX_SCREEN_FACTS; interface files) is there
# even when the program references none of their symbols. The
# archive is named between --whole-archive flags rather than through a link
# feature, so a library may also reach the program through another one's
# dependencies (pc and phone depend on app).
function(nx_link_whole target)
  set(archives)
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE ${lib})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND archives "$<TARGET_FILE:${lib}>")
    endif()
  endforeach()
  # One pair of flags around all archives: CMake drops repeated link options,
  # so a pair per archive would leave all but the first outside the pair.
  if(archives)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${archives} "LINKER:--no-whole-archive")
  endif()
endfunction()
