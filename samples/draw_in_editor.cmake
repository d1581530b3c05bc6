# Draws a sample poster through the editor: the launcher runs PQEDIT.EXE headless on a drive of
# its own, the key script draws and saves, and the file the editor wrote becomes the sample.
#   -DLAUNCHER= -DEDITOR= -DKEYS= -DWORK= -DNAME= -DOUTPUT=
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/drive ${WORK}/dumps)
file(CREATE_LINK ${EDITOR} ${WORK}/drive/PQEDIT.EXE SYMBOLIC)
execute_process(
  COMMAND ${LAUNCHER} --monitor headless --dir ${WORK}/drive --keys ${KEYS}
          --dump ${WORK}/dumps --timeout 120 PQEDIT.EXE
  RESULT_VARIABLE status
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/drive/${NAME})
  message(FATAL_ERROR "The editor did not save ${NAME} (status ${status}): ${errors}")
endif()
file(COPY_FILE ${WORK}/drive/${NAME} ${OUTPUT})
