# cmake -DLUPDATE=… -DSOURCES=dir -DTS=file.ts -DWORK=dir -P CheckTranslation.cmake
#
# Fails when the committed translation TS is not what lupdate makes of
# SOURCES (a text added, changed or removed in the code without the .ts
# following) or holds an unfinished translation. lupdate updates a copy in
# WORK with the options the committed file was made with, so an unchanged
# source gives back the same bytes. To bring the .ts up to date:
#   lupdate -locations none -no-obsolete app -ts app/i18n/tessavo_en.ts -target-language en
# then translate the new texts (Qt Linguist) and drop their type="unfinished".
foreach(var LUPDATE SOURCES TS WORK)
  if(NOT ${var})
    message(FATAL_ERROR "CheckTranslation.cmake needs -D${var}=…")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
get_filename_component(name "${TS}" NAME)
set(copy "${WORK}/${name}")
file(COPY_FILE "${TS}" "${copy}")
execute_process(
  COMMAND "${LUPDATE}" -locations none -no-obsolete "${SOURCES}" -ts "${copy}" -target-language en
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lupdate failed (${result}):\n${output}${errors}")
endif()

file(READ "${TS}" committed)
file(READ "${copy}" updated)
if(NOT committed STREQUAL updated)
  execute_process(COMMAND diff -u "${TS}" "${copy}" OUTPUT_VARIABLE difference)
  message(FATAL_ERROR "${name} is not current with the sources (lupdate: ${output}):\n${difference}")
endif()

string(REGEX MATCHALL "<source>[^<]*</source>[^<]*(<comment>[^<]*</comment>[^<]*)?<translation type=\"unfinished\""
       unfinished "${committed}")
list(LENGTH unfinished count)
if(count GREATER 0)
  string(REPLACE ";" "\n" listed "${unfinished}")
  message(FATAL_ERROR "${name} has ${count} unfinished translation(s):\n${listed}")
endif()
string(FIND "${committed}" "type=\"unfinished\"" other)
string(FIND "${committed}" "type=\"vanished\"" vanished)
if(NOT other EQUAL -1 OR NOT vanished EQUAL -1)
  message(FATAL_ERROR "${name} has unfinished or vanished entries")
endif()
message(STATUS "${name}: current and complete")
