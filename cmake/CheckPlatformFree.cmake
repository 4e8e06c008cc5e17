# Fails when a source of the engine, or a header of the project that it
# includes however indirectly, includes a platform header: the engine runs
# in the page as on the machine, and reads and writes through Source, Sink
# and FileAccess alone.
#
#   cmake -D ROOT=<source folder> -D CXX=<compiler> -D SOURCES=<a;b;...> -P CheckPlatformFree.cmake

cmake_policy(SET CMP0007 NEW)

set(platform_header
    "#[ \t]*include[ \t]*<(unistd\\.h|fcntl\\.h|poll\\.h|signal\\.h|csignal|histedit\\.h|sys/[^>]*)>")
set(offending "")
foreach(source IN LISTS SOURCES)
  # -MM lists the project's headers the source reaches, and no system one.
  execute_process(COMMAND ${CXX} -std=c++20 -I${ROOT} -MM ${ROOT}/${source}
                  OUTPUT_VARIABLE dependencies RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "cannot list what ${source} includes: ${errors}")
  endif()
  string(REGEX REPLACE "^[^:]*:" "" dependencies "${dependencies}")
  # The paths, one a list element: they stand between blanks, line ends
  # and the backslashes that continue a line.
  string(REGEX REPLACE "[ \t\r\n\\]+" ";" dependencies "${dependencies}")
  list(FILTER dependencies EXCLUDE REGEX "^$")
  foreach(file IN LISTS dependencies)
    file(STRINGS ${file} lines REGEX "${platform_header}")
    foreach(line IN LISTS lines)
      list(APPEND offending "${file}: ${line} (reached from ${source})")
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES offending)
if(offending)
  list(JOIN offending "\n  " shown)
  message(FATAL_ERROR "the engine includes platform headers:\n  ${shown}")
endif()
list(LENGTH SOURCES count)
message(STATUS "the engine's ${count} sources include no platform header")
