# Runs make_text_poster on DRAWING and compares what it wrote with EXPECTED byte for byte.
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${TOOL} ${DRAWING} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_text_poster ended with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${OUTPUT}
                RESULT_VARIABLE different)
if(different)
  file(READ ${OUTPUT} written HEX)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}; it holds ${written}")
endif()
