# Compiles a folder into a target as a read-only file table.
#
#   zelvo_embed_tree(<target> <folder> <qualified function name>)
#
# adds to <target> a generated source defining
#   std::span<const zelvo::embedded::RawFile> <qualified function name>();
# (see src/embedded/file_system.hpp). The source is regenerated whenever a file
# of the folder changes, or a file is added, removed or renamed.
#
# Unit tests: a folder tests/unit/<package>/tree/ is embedded into unit_tests
# as zelvo::testdata::<package>_tree::TestTree(), so a package can test its use
# of the asset table on a small tree of its own.

if(NOT TARGET zelvo_embedgen)
  # A plain host tool: it must build before anything that embeds a tree.
  add_executable(zelvo_embedgen ${CMAKE_CURRENT_LIST_DIR}/embedgen.cpp)
  set_target_properties(zelvo_embedgen PROPERTIES CXX_STANDARD 23 CXX_STANDARD_REQUIRED ON)
endif()

function(zelvo_embed_tree target folder function_name)
  get_filename_component(folder "${folder}" ABSOLUTE)
  string(REGEX REPLACE "[^A-Za-z0-9_]" "_" stem "${target}_${function_name}")
  set(output "${CMAKE_BINARY_DIR}/generated/embedded/${stem}.cpp")
  set(listing "${CMAKE_BINARY_DIR}/generated/embedded/${stem}.files")

  file(GLOB_RECURSE files LIST_DIRECTORIES false CONFIGURE_DEPENDS "${folder}/*")
  list(SORT files)
  # A removed or renamed file changes no timestamp among the remaining ones;
  # the listing, rewritten only when it differs, makes that a reason to
  # regenerate too.
  string(REPLACE ";" "\n" listing_text "${files}")
  set(previous "")
  if(EXISTS "${listing}")
    file(READ "${listing}" previous)
  endif()
  if(NOT EXISTS "${listing}" OR NOT previous STREQUAL listing_text)
    file(WRITE "${listing}" "${listing_text}")
  endif()

  add_custom_command(
    OUTPUT "${output}"
    COMMAND zelvo_embedgen "${folder}" "${output}" "${function_name}"
    DEPENDS zelvo_embedgen "${listing}" ${files}
    COMMENT "Embedding ${folder}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()

# Runs once the whole project is configured, when the unit test program
# exists. Each folder's tree gets a function of its own in the one program.
function(zelvo_embed_unit_test_trees)
  if(NOT TARGET unit_tests)
    return()
  endif()
  file(GLOB_RECURSE trees LIST_DIRECTORIES true CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/unit/*/tree")
  foreach(tree ${trees})
    if(IS_DIRECTORY "${tree}" AND tree MATCHES "/tree$")
      get_filename_component(package_dir "${tree}" DIRECTORY)
      file(RELATIVE_PATH package "${CMAKE_SOURCE_DIR}/tests/unit" "${package_dir}")
      string(MAKE_C_IDENTIFIER "${package}" package_id)
      zelvo_embed_tree(unit_tests "${tree}" zelvo::testdata::${package_id}_tree::TestTree)
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zelvo_embed_unit_test_trees)
