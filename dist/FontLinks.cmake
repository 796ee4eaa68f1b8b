# Run by `cmake --install`: a link in the installed game's font folder to the
# system's Vera font of the same name, for each font of the built sample game.
# Relative under /usr, as a package's links within one top-level folder are;
# absolute under any other prefix, so that such a tree can be moved whole.
file(GLOB fonts RELATIVE "${RUX_BUILT_FONTS}" "${RUX_BUILT_FONTS}/*.ttf")
cmake_path(SET prefix NORMALIZE "${CMAKE_INSTALL_PREFIX}/")
set(folder "$ENV{DESTDIR}${prefix}${RUX_FONT_LINKS_DIR}")
file(MAKE_DIRECTORY "${folder}")
foreach(font IN LISTS fonts)
  set(target "${RUX_VERA_DIR}/${font}")
  if(prefix STREQUAL "/usr/")
    file(RELATIVE_PATH target "${prefix}${RUX_FONT_LINKS_DIR}" "${target}")
  endif()
  message(STATUS "Installing: ${folder}/${font} -> ${target}")
  file(REMOVE "${folder}/${font}")
  file(CREATE_LINK "${target}" "${folder}/${font}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${folder}/${font}")
endforeach()
