# Run at build time (cmake -P): the player's pages as an installed game ships
# them, each compressed with `gzip -9n` as Debian keeps documentation, into
# OUTPUT: the README without what is for building from the source tree, and
# the reference pages of docs/ but for the developers' pages.
#   SOURCE               the source tree
#   OUTPUT               the folder written: README.md.gz, docs/NAME.md.gz
#   GZIP                 the gzip program
#   DEVELOPER_PAGES      the pages of docs/ left out (file names)
#   DEVELOPER_SECTIONS   the README's sections left out (their headings)
#   SOURCE_FOLDERS       the source tree's folders, which no shipped paragraph
#                        may name: an installed game has none of them
# The lists are given comma-separated.
foreach(given DEVELOPER_PAGES DEVELOPER_SECTIONS SOURCE_FOLDERS)
  string(REPLACE "," ";" ${given} "${${given}}")
endforeach()

# The page names as one alternation of a regular expression.
list(TRANSFORM DEVELOPER_PAGES REPLACE "\\.md$" "")
list(JOIN DEVELOPER_PAGES "|" left_out)
list(JOIN SOURCE_FOLDERS "|" folders)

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

# The text written to `name` under OUTPUT and compressed there.
function(rux_ship_page name text)
  file(WRITE "${OUTPUT}/${name}" "${text}")
  file(REMOVE "${OUTPUT}/${name}.gz")
  execute_process(COMMAND "${GZIP}" -9n "${OUTPUT}/${name}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${OUTPUT}/${name}")
  endif()
endfunction()

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}/docs")

file(GLOB pages RELATIVE "${SOURCE}/docs" "${SOURCE}/docs/*.md")
foreach(page IN LISTS pages)
  string(REGEX REPLACE "\\.md$" "" name "${page}")
  if(NOT name MATCHES "^(${left_out})$")
    file(READ "${SOURCE}/docs/${page}" text)
    rux_ship_links(text)
    rux_ship_page("docs/${page}" "${text}")
  endif()
endforeach()

# The README, section by section (a section runs from its `## ` heading to
# the next), then paragraph by paragraph: a paragraph that names a folder of
# the source tree (`tools/...`) is for building from it.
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
set(shipped "")
while(NOT readme STREQUAL "")
  string(FIND "${readme}" "\n\n" end)
  if(end EQUAL -1)
    set(paragraph "${readme}")
    set(readme "")
  else()
    math(EXPR next "${end} + 2")
    string(SUBSTRING "${readme}" 0 ${end} paragraph)
    string(SUBSTRING "${readme}" ${next} -1 readme)
  endif()
  if(NOT paragraph MATCHES "`(${folders})/" AND NOT paragraph STREQUAL "")
    string(APPEND shipped "${paragraph}\n\n")
  endif()
endwhile()
string(REGEX REPLACE "\n\n$" "\n" shipped "${shipped}")
rux_ship_page(README.md "${shipped}")
