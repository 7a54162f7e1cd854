# KOLVA_SANITIZE=ON: every target compiled and linked with AddressSanitizer and
# UndefinedBehaviorSanitizer, so the test suite can run a second time under them.
# An undefined-behaviour report aborts the program (no recovery): any finding fails its test.
# Optimised lightly (-O1) with line tables only (-g1): a quicker build, stacks that still name
# every function, file and line.
option(KOLVA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(KOLVA_SANITIZE)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
    message(FATAL_ERROR "KOLVA_SANITIZE needs gcc or clang")
  endif()
  set(KOLVA_SANITIZE_FLAGS
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_compile_options(${KOLVA_SANITIZE_FLAGS} -O1 -g1)
  add_link_options(${KOLVA_SANITIZE_FLAGS})

  # Run-time options of every test and of the programs the tests start (they inherit the
  # environment). Reports go to files under sanitizer-logs/ as well as failing the program, so a
  # finding in a child process whose exit code a test expects to be non-zero is not lost.
  # Leak suppressions (tests/sanitizers/lsan.supp) name system libraries only, nothing of ours.
  set(KOLVA_SANITIZE_LOGS ${CMAKE_BINARY_DIR}/sanitizer-logs)
  file(MAKE_DIRECTORY ${KOLVA_SANITIZE_LOGS})
  set(KOLVA_SANITIZE_ENVIRONMENT
    "ASAN_OPTIONS=halt_on_error=1:abort_on_error=0:detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=0:log_path=${KOLVA_SANITIZE_LOGS}/asan"
    "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=${KOLVA_SANITIZE_LOGS}/ubsan"
    "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0")
  # The same settings for whoever runs the programs outside CTest (scripts/test-sanitizers).
  set(env_file "")
  foreach(assignment IN LISTS KOLVA_SANITIZE_ENVIRONMENT)
    string(REGEX REPLACE "^([A-Z_]+)=(.*)$" "export \\1='\\2'\n" line "${assignment}")
    string(APPEND env_file "${line}")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/sanitize.env "${env_file}")
endif()
