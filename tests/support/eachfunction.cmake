# cmake -DPROGRAM=... -DEXPECTED=a,b,c -P eachfunction.cmake: fails unless the test
# functions of PROGRAM are the ones named, which zorvel_test's EACH runs a case
# each; a function added to the program and not to the list would never run.
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND ${PROGRAM} -functions OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} -functions failed (${status})")
endif()
string(REPLACE "()" "" out "${out}")
string(REPLACE "\n" ";" found "${out}")
list(REMOVE_ITEM found "")
list(SORT found)
string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} has the functions ${found}; its CTest cases run ${expected}")
endif()
