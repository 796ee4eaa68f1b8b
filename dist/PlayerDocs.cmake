# Run at build time (cmake -P): the player's pages as an installed game ships
# them, each compressed with `gzip -9n` as Debian keeps documentation, into
# OUTPUT: the README without what is for building from the source tree, and
# the reference pages of docs/ but for the developers' pages. An installed
# game has no source tree, so no shipped page may name one of its folders or
# commands: a paragraph of prose that names a folder of the tree (`tools/...`)
# is a developer's remark and is left out, and any other mention of the tree
# left in a shipped page (in a command, a list, a table) stops the build,
# naming the page and its line.
#   SOURCE               the source tree
#   OUTPUT               the folder written: README.md.gz, docs/NAME.md.gz
#   GZIP                 the gzip program
#   DEVELOPER_PAGES      the pages of docs/ left out (file names)
#   DEVELOPER_SECTIONS   the README's sections left out (their headings)
#   SOURCE_FOLDERS       the source tree's folders, which no shipped page
#                        may name: an installed game has none of them
#   CHECKED              other pages the install ships, checked the same way
#                        (the manual page), written elsewhere
# The lists are given comma-separated.
foreach(given DEVELOPER_PAGES DEVELOPER_SECTIONS SOURCE_FOLDERS CHECKED)
  string(REPLACE "," ";" ${given} "${${given}}")
endforeach()

# The page names as one alternation of a regular expression.
list(TRANSFORM DEVELOPER_PAGES REPLACE "\\.md$" "")
list(JOIN DEVELOPER_PAGES "|" left_out)
list(JOIN SOURCE_FOLDERS "|" folders)

# What names the source tree in a page: one of its folders starting a path
# (`build/src/rux`, `media/README.md`; not the `src/` of `/usr/src/`), its
# scripts and the commands they are (the run and test commands), a checkout,
# its build's own file.
set(source_tree_name "(^|[^A-Za-z0-9_./~$-])(${folders})/|[A-Za-z0-9_-]+\\.sh([^A-Za-z0-9_]|$)|[Tt]he (run|test) command|run and test commands|checkout|CMakeLists\\.txt")

# The links of a page as the shipped pages lie: a table row that only
# points to a page left out goes, another link to one becomes its text, and
# a link to a page shipped names its compressed file.
function(rux_ship_links variable)
  set(text "${${variable}}")
  string(REGEX REPLACE "\n\\|[^\n]*\\]\\(([^)\n]*/)?(${left_out})\\.md[)#][^\n]*" "" text "${text}")
  string(REGEX REPLACE "\\[([^]\n]*)\\]\\(([^)\n]*/)?(${left_out})\\.md(#[^)\n]*)?\\)" "\\1" text "${text}")
  # (The anchor's group always takes part, as CMake refuses a reference to
  # one that matched nothing.)
  string(REGEX REPLACE "\\]\\(([^):\n]*)\\.md((#[^)\n]*)?)\\)" "](\\1.md.gz\\2)" text "${text}")
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# Takes the first paragraph (up to a blank line) off `text_var` into
# `paragraph_var`.
function(rux_take_paragraph text_var paragraph_var)
  string(FIND "${${text_var}}" "\n\n" end)
  if(end EQUAL -1)
    set(${paragraph_var} "${${text_var}}" PARENT_SCOPE)
    set(${text_var} "" PARENT_SCOPE)
  else()
    math(EXPR next "${end} + 2")
    string(SUBSTRING "${${text_var}}" 0 ${end} paragraph)
    string(SUBSTRING "${${text_var}}" ${next} -1 rest)
    set(${paragraph_var} "${paragraph}" PARENT_SCOPE)
    set(${text_var} "${rest}" PARENT_SCOPE)
  endif()
endfunction()

# The text without its developers' remarks: paragraph by paragraph, a
# paragraph of prose that names a folder of the source tree goes. A heading,
# a list, a table or a code block is never left out: one that names the tree
# stops the build instead.
function(rux_drop_developer_remarks variable)
  set(text "${${variable}}")
  set(kept "")
  while(NOT text STREQUAL "")
    rux_take_paragraph(text paragraph)
    # A code block runs to its closing fence, blank lines and all.
    if(paragraph MATCHES "^ *```")
      string(REGEX MATCHALL "(^|\n) *```" fences "${paragraph}")
      list(LENGTH fences count)
      while(count EQUAL 1 AND NOT text STREQUAL "")
        rux_take_paragraph(text piece)
        set(paragraph "${paragraph}\n\n${piece}")
        if(piece MATCHES "(^|\n) *```")
          set(count 2)
        endif()
      endwhile()
    endif()
    set(prose TRUE)
    if(paragraph MATCHES "^ *(#|```|\\||[-*] |[0-9]+\\. )" OR paragraph MATCHES "^    ")
      set(prose FALSE)
    endif()
    if(NOT paragraph STREQUAL "" AND NOT (prose AND paragraph MATCHES "`(${folders})/"))
      string(APPEND kept "${paragraph}\n\n")
    endif()
  endwhile()
  string(REGEX REPLACE "\n+$" "\n" kept "${kept}")
  set(${variable} "${kept}" PARENT_SCOPE)
endfunction()

# Notes each line of a shipped page's text that names the source tree, with
# the page and the line's number in the page as shipped; the build stops
# once all pages are written, listing them all.
function(rux_note_source_tree_names page text)
  if(NOT text MATCHES "${source_tree_name}")
    return()
  endif()
  set(number 0)
  while(NOT text STREQUAL "")
    math(EXPR number "${number} + 1")
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${end} line)
      math(EXPR next "${end} + 1")
      string(SUBSTRING "${text}" ${next} -1 text)
    endif()
    if(line MATCHES "${source_tree_name}")
      set_property(GLOBAL APPEND_STRING PROPERTY rux_source_tree_names "\n  ${page}, line ${number}: ${line}")
    endif()
  endwhile()
endfunction()

# The text checked, written to `name` under OUTPUT and compressed there.
function(rux_ship_page name text)
  rux_note_source_tree_names("${name}" "${text}")
  file(WRITE "${OUTPUT}/${name}" "${text}")
  file(REMOVE "${OUTPUT}/${name}.gz")
  execute_process(COMMAND "${GZIP}" -9n "${OUTPUT}/${name}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${OUTPUT}/${name}")
  endif()
endfunction()

foreach(page IN LISTS CHECKED)
  file(READ "${page}" text)
  get_filename_component(name "${page}" NAME)
  rux_note_source_tree_names("${name}" "${text}")
endforeach()

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}/docs")

file(GLOB pages RELATIVE "${SOURCE}/docs" "${SOURCE}/docs/*.md")
foreach(page IN LISTS pages)
  string(REGEX REPLACE "\\.md$" "" name "${page}")
  if(NOT name MATCHES "^(${left_out})$")
    file(READ "${SOURCE}/docs/${page}" text)
    rux_ship_links(text)
    rux_drop_developer_remarks(text)
    rux_ship_page("docs/${page}" "${text}")
  endif()
endforeach()

# The README, without the sections for building from the source tree (a
# section runs from its `## ` heading to the next) and its developers'
# remarks.
file(READ "${SOURCE}/README.md" readme)
rux_ship_links(readme)
foreach(section IN LISTS DEVELOPER_SECTIONS)
  string(FIND "${readme}" "\n## ${section}\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "README.md has no section \"${section}\" to leave out of the installed README")
  endif()
  string(SUBSTRING "${readme}" 0 ${start} before)
  math(EXPR after_heading "${start} + 1")
  string(SUBSTRING "${readme}" ${after_heading} -1 rest)
  string(FIND "${rest}" "\n## " end)
  if(end EQUAL -1)
    set(readme "${before}\n")
  else()
    string(SUBSTRING "${rest}" ${end} -1 rest)
    set(readme "${before}${rest}")
  endif()
endforeach()
rux_drop_developer_remarks(readme)
rux_ship_page(README.md "${readme}")

get_property(named GLOBAL PROPERTY rux_source_tree_names)
if(named)
  file(REMOVE_RECURSE "${OUTPUT}")
  message(FATAL_ERROR "These lines of the installed game's pages name the source tree, which an installed game "
                      "does not have:${named}\nWrite a command as the installed game runs it (`rux ...`), or put a "
                      "remark for developers in a paragraph of prose of its own, which the shipped page leaves out; a "
                      "page for developers alone belongs among the developer pages (RUX_DEVELOPER_PAGES in "
                      "dist/CMakeLists.txt).")
endif()
