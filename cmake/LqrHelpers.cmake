find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

# The helpers every test may use (tests/support): scratch prefixes, child processes, Xvfb.
# Made once, by the first test executable that asks for it.
function(lqr_testsupport)
  if(TARGET testsupport)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  add_library(testsupport STATIC ${sources})
  target_include_directories(testsupport PUBLIC ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(testsupport PRIVATE
    LQR_BUILD_DIR="${CMAKE_BINARY_DIR}"
    LQR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# lqr_add_gtest(NAME SOURCES... [LIBS libs...])
# One GoogleTest executable, registered with CTest test by test.
function(lqr_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  lqr_testsupport()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main testsupport ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    LQR_BUILD_DIR="${CMAKE_BINARY_DIR}"
    LQR_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# lqr_add_archiver_dll(TARGET FILE_NAME SOURCES... [LIBS ...])
# An archiver library named as Windows code asks for it ("yyz32.dll" -> lib/lqr/yyz32.dll.so).
function(lqr_add_archiver_dll target file_name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${file_name}" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${LQR_DLL_OUTPUT_DIR}
    BUILD_RPATH "$ORIGIN/..;$ORIGIN/../lib"
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
  target_link_libraries(${target} PRIVATE winapi ${ARG_LIBS})
endfunction()

include(GoogleTest)

# lqr_public_platform_only(DIR)
# Programs use the platform through its public headers (platform/include) alone; its internal
# headers are the platform's own and may change with it. Fails the configure step when a target
# defined in DIR puts platform/internal on its include path.
function(lqr_public_platform_only dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(includes ${target} INCLUDE_DIRECTORIES)
    if(includes AND "${includes}" MATCHES "platform/internal")
      message(FATAL_ERROR "${target} includes platform/internal: programs use platform/include only")
    endif()
  endforeach()
endfunction()
