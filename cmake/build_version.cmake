# The version `zelvo --version` prints: the project version, and the commit
# it was built from as `git describe` saw it when CMake configured the build
# (a source tree without git history says "sem commit").
find_package(Git QUIET)
set(ZELVO_BUILD_COMMIT "sem commit")
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} describe --always --dirty --tags
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE described
    OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET
    RESULT_VARIABLE described_status)
  if(described_status EQUAL 0 AND described)
    set(ZELVO_BUILD_COMMIT "${described}")
  endif()
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_version.hpp.in ${CMAKE_BINARY_DIR}/generated/build_version.hpp @ONLY)
