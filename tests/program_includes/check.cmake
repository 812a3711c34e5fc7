# Fails unless every #include in the C++ files under PROGRAM_DIR names a header of the layer
# (<vcl/...>), a file of the program's own, or the C++ standard library.
# cmake -DPROGRAM_DIR=<folder> -P check.cmake
cmake_minimum_required(VERSION 3.25)
set(standard
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv chrono
  cinttypes climits clocale cmath codecvt compare complex concepts condition_variable coroutine
  csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar cwctype deque
  exception execution filesystem format forward_list fstream functional future initializer_list
  iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource
  mutex new numbers numeric optional ostream queue random ranges ratio regex scoped_allocator
  semaphore set shared_mutex source_location span sstream stack stdexcept stop_token streambuf
  string string_view syncstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector version)

file(REAL_PATH ${PROGRAM_DIR} program)
file(GLOB_RECURSE sources ${program}/*.cpp ${program}/*.h)
set(wrong "")
foreach(source ${sources})
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include")
  get_filename_component(here ${source} DIRECTORY)
  foreach(line ${lines})
    if(line MATCHES "include[ \t]*<vcl/[A-Za-z0-9_]+\\.h>")
      continue()
    elseif(line MATCHES "include[ \t]*<([a-z_]+)>" AND CMAKE_MATCH_1 IN_LIST standard)
      continue()
    elseif(line MATCHES "include[ \t]*\"([^\"]+)\"")
      # Found beside the including file or from the top of the program, as the compiler would.
      set(name ${CMAKE_MATCH_1})
      foreach(base ${here} ${program})
        file(REAL_PATH ${name} found BASE_DIRECTORY ${base})
        cmake_path(IS_PREFIX program ${found} inside)
        if(inside AND EXISTS ${found})
          break()
        endif()
        set(found "")
      endforeach()
      if(found)
        continue()
      endif()
    endif()
    file(RELATIVE_PATH shown ${program} ${source})
    string(STRIP "${line}" line)
    string(APPEND wrong "\n  ${shown}: ${line}")
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "Includes outside the layer, the program and the standard library:${wrong}")
endif()
