# Fails when game code includes a header that belongs behind src/engine or src/platform:
# SDL, sockets and descriptors, threads and their primitives, or curl. Game code runs on
# the main thread only and reaches windows, the network and web requests through the
# engine's and the platform's own interfaces, so none of these has a place in it.
#
#   cmake -DROOT=<source folder> -P CheckLayers.cmake
#
# Prints each offending include as "path: <header>", then their count.

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "CheckLayers: give -DROOT=<source folder>")
endif()

set(game_folders core ui multiplayer connectivity services util)

# Whole header names, and folders whose every header is out of bounds. unistd.h and
# fcntl.h are refused outright: game code has no descriptors to read, poll or close.
set(forbidden_headers
  # sockets and descriptors
  sys/socket.h sys/select.h sys/epoll.h sys/poll.h poll.h sys/un.h netdb.h ifaddrs.h
  unistd.h fcntl.h
  # threads
  thread mutex shared_mutex condition_variable future atomic semaphore latch barrier
  stop_token pthread.h threads.h)
set(forbidden_prefixes SDL SDL2/ curl/ netinet/ arpa/ net/)

set(offenders 0)
foreach(folder IN LISTS game_folders)
  file(GLOB_RECURSE files "${ROOT}/src/${folder}/*.h" "${ROOT}/src/${folder}/*.hpp" "${ROOT}/src/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
        continue()
      endif()
      set(header "${CMAKE_MATCH_1}")
      set(bad FALSE)
      if(header IN_LIST forbidden_headers)
        set(bad TRUE)
      endif()
      foreach(prefix IN LISTS forbidden_prefixes)
        string(FIND "${header}" "${prefix}" at)
        if(at EQUAL 0)
          set(bad TRUE)
        endif()
      endforeach()
      if(bad)
        file(RELATIVE_PATH shown "${ROOT}" "${file}")
        message("${shown}: <${header}>")
        math(EXPR offenders "${offenders} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

message("${offenders} offending includes")
if(offenders GREATER 0)
  message(FATAL_ERROR "game code includes platform headers; move that code behind src/engine or src/platform")
endif()
