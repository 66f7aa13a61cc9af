# cmake -DPROGRAM=... -DPAGE=... [-DCOMPLETION=...] -P CheckManPage.cmake
# Fails when an option PROGRAM --help lists has no mention in the manual
# page PAGE (roff), or when an entry of the page's OPTIONS section names an
# option --help does not list: the page and the program drift apart as soon
# as one of them changes alone.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help ERROR_VARIABLE help_errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${help_errors}")
endif()

# The options of --help: on each line that starts with one, the words before
# the description (which begins after two spaces or more).
set(help_options "")
string(REPLACE "\n" ";" help_lines "${help}")
foreach(line IN LISTS help_lines)
  if(NOT line MATCHES "^[ \t]+-")
    continue()
  endif()
  string(STRIP "${line}" line)
  string(REGEX REPLACE "  .*$" "" names "${line}")
  string(REGEX MATCHALL "(^|[ ,])-[-A-Za-z0-9]+" found "${names}")
  foreach(option IN LISTS found)
    string(REGEX REPLACE "^[ ,]" "" option "${option}")
    list(APPEND help_options "${option}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES help_options)
if(NOT help_options)
  message(FATAL_ERROR "no option found in the output of ${PROGRAM} --help:\n${help}")
endif()

# The page as text: roff's escaped hyphens and font changes taken out.
file(READ "${PAGE}" page)
string(REPLACE "\\-" "-" page "${page}")
string(REGEX REPLACE "\\\\f[BIRP]" "" page "${page}")

set(missing "")
foreach(option IN LISTS help_options)
  if(NOT page MATCHES "(^|[^-A-Za-z0-9])${option}([^-A-Za-z0-9]|$)")
    list(APPEND missing "${option}")
  endif()
endforeach()

# The options the page's entries name: the line after each .TP of OPTIONS.
set(unknown "")
string(FIND "${page}" "\n.SH OPTIONS\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${PAGE} has no OPTIONS section")
endif()
string(SUBSTRING "${page}" ${start} -1 options_section)
string(REPLACE "\n.SH OPTIONS\n" "" options_section "${options_section}")
string(FIND "${options_section}" "\n.SH " end)
if(NOT end EQUAL -1)
  string(SUBSTRING "${options_section}" 0 ${end} options_section)
endif()
string(REGEX MATCHALL "\\.TP\n[^\n]*" entries "${options_section}")
foreach(entry IN LISTS entries)
  string(REGEX MATCHALL "(^|[ \"])-[-A-Za-z0-9]+" named "${entry}")
  foreach(option IN LISTS named)
    string(REGEX REPLACE "^[ \"]" "" option "${option}")
    if(NOT option IN_LIST help_options)
      list(APPEND unknown "${option}")
    endif()
  endforeach()
endforeach()

# The bash completion, where the program has one, offers every option.
set(not_completed "")
if(COMPLETION)
  file(READ "${COMPLETION}" completion)
  foreach(option IN LISTS help_options)
    if(NOT completion MATCHES "(^|[^-A-Za-z0-9])${option}([^-A-Za-z0-9]|$)")
      list(APPEND not_completed "${option}")
    endif()
  endforeach()
endif()

if(missing OR unknown OR not_completed)
  message(FATAL_ERROR "${PAGE} and ${PROGRAM} --help differ:\n"
    "  in --help, not in the page: ${missing}\n"
    "  in the page's OPTIONS, not in --help: ${unknown}\n"
    "  in --help, not in the bash completion ${COMPLETION}: ${not_completed}")
endif()
list(LENGTH help_options count)
message(STATUS "${PAGE}: all ${count} options of --help are there")
