# Runs one compile test of qel_add_compile_test (tests/CMakeLists.txt):
#   cmake -DCOMPILER=... -DSOURCE=... -DINCLUDE=... [-DREJECTED=n -DDIAGNOSTIC=regex] -P CompileTest.cmake
set(command ${COMPILER} -std=c++17 -fsyntax-only -Wall -Wextra -I${INCLUDE})
if(REJECTED)
  list(APPEND command -DQEL_REJECTED=${REJECTED})
else()
  list(APPEND command -Werror)
endif()
execute_process(COMMAND ${command} ${SOURCE} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT REJECTED)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${SOURCE} does not compile:\n${output}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiles with QEL_REJECTED=${REJECTED}, but must not")
elseif(NOT output MATCHES "error[^\n]*${DIAGNOSTIC}")
  message(FATAL_ERROR "${SOURCE} fails with QEL_REJECTED=${REJECTED}, but not with an error about "
                      "${DIAGNOSTIC}:\n${output}")
endif()
