# Run by cpack on its staging tree before it packs it (CPACK_PRE_BUILD_SCRIPTS):
# every folder 0755, as Debian's policy has it, whatever the umask cpack runs
# under. The install rules make theirs so; cpack makes the prefix's folder
# (usr/) itself, with the umask's mode.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS
         OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
