# Run by cpack on each package it made, before it copies it out
# (CPACK_POST_BUILD_SCRIPTS): the members of the Debian package's ar archive
# (debian-binary, control.tar.gz, data.tar.gz) get mode 0644, as dpkg-deb
# writes them. cpack gives each the mode of the file it wrote it from, which
# the umask cpack runs under chose (0600 under umask 077).
set(header_size 60)
set(mode_at 40)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  file(READ "${package}" magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(mode "${package}.mode")
  file(WRITE "${mode}" "100644  ")
  file(SIZE "${package}" size)
  set(at 8)
  while(at LESS size)
    file(READ "${package}" header OFFSET ${at} LIMIT ${header_size})
    string(LENGTH "${header}" length)
    if(NOT length EQUAL header_size OR NOT header MATCHES "`\n$")
      message(FATAL_ERROR "${package} has a broken ar header at byte ${at}")
    endif()
    string(SUBSTRING "${header}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    math(EXPR seek "${at} + ${mode_at}")
    execute_process(COMMAND dd "if=${mode}" "of=${package}" bs=1 seek=${seek} conv=notrunc status=none
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot set the modes in ${package}")
    endif()
    # Each member starts at an even byte.
    math(EXPR at "${at} + ${header_size} + ${member_size} + ${member_size} % 2")
  endwhile()
  file(REMOVE "${mode}")
endforeach()
