# cmake -DGENERATOR=<vbinstallgen> -DPACKAGING_DIR=<packaging/> -DOUT=<folder> -P this file
#
# Writes the generated installed files into OUT afresh, adds the hand-made manual pages, and
# compresses manual pages and the changelog as Debian wants them (gzip -9n: best compression,
# no file name or time stamp inside, so the same sources give the same bytes).
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${GENERATOR} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "vbinstallgen failed (${result})")
endif()
file(COPY ${PACKAGING_DIR}/man/ DESTINATION ${OUT}/man/man1)
file(COPY ${PACKAGING_DIR}/changelog DESTINATION ${OUT}/doc)
file(GLOB pages ${OUT}/man/man1/*.1)
foreach(file ${pages} ${OUT}/doc/changelog)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
file(TOUCH ${OUT}/generated.stamp)
