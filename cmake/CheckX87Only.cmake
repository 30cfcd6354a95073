# Fails when an object file holds SSE or AVX floating-point arithmetic (which
# would raise flags in a register that the code never reads) or calls a
# function defined elsewhere (whose code it cannot vouch for), apart from the
# memory copies in ALLOWED_CALLS.
#
#   cmake -DOBJDUMP=<objdump> -DNM=<nm> -DOBJECTS=<file;...> [-DALLOWED_CALLS=<name;...>] -P CheckX87Only.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP NM OBJECTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckX87Only: ${var} is not set")
  endif()
endforeach()
if(NOT DEFINED ALLOWED_CALLS)
  # Copies, and the stack protector's abort, which hardened builds (Debian's
  # package build among them) add: none does floating-point arithmetic.
  set(ALLOWED_CALLS memcpy memmove memset __stack_chk_fail)
endif()

# Scalar, packed and half-precision arithmetic, compares and conversions of
# the SSE and AVX families; integer vector instructions and plain moves raise
# no floating-point flag and are not listed.
set(arithmetic
  "^v?(add|sub|mul|div|sqrt|min|max|rcp(14|28)?|rsqrt(14|28)?|addsub|hadd|hsub|dp|round|getexp|getmant|scalef|range|reduce|fixupimm|rndscale)(ss|sd|ps|pd|sh|ph)$"
  "^vf(n?m(add|sub)|maddsub|msubadd)(132|213|231)?(ss|sd|ps|pd|sh|ph)$"
  "^v?u?comis(s|d|h)$"
  "^v?cmp[a-z]*(ss|sd|ps|pd|sh|ph)$"
  "^v?cvt")

set(failures "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${NM} --defined-only --format=posix ${object}
                  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "CheckX87Only: ${NM} failed on ${object}")
  endif()
  string(REPLACE ";" "" symbols "${symbols}")
  string(REPLACE "\n" ";" symbols "${symbols}")
  set(defined "")
  foreach(line IN LISTS symbols)
    string(REGEX REPLACE " .*" "" name "${line}")
    list(APPEND defined "${name}")
  endforeach()

  execute_process(COMMAND ${OBJDUMP} -dr --no-show-raw-insn ${object}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "CheckX87Only: ${OBJDUMP} failed on ${object}")
  endif()
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" listing "${listing}")

  set(function "?")
  set(branch "")
  foreach(line IN LISTS listing)
    if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
      set(function "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ +[0-9a-f]+:\t([a-z0-9]+)[ \t]*(.*)$")
      set(mnemonic "${CMAKE_MATCH_1}")
      set(operands "${CMAKE_MATCH_2}")
      set(branch "")
      foreach(pattern IN LISTS arithmetic)
        if(mnemonic MATCHES "${pattern}")
          list(APPEND failures "${object}: ${function}: ${mnemonic} ${operands}")
        endif()
      endforeach()
      if(mnemonic MATCHES "^(call|jmp)")
        if(operands MATCHES "^\\*")
          list(APPEND failures "${object}: ${function}: indirect ${mnemonic} ${operands}")
        else()
          set(branch "${mnemonic}")
        endif()
      endif()
    elseif(branch AND line MATCHES "R_X86_64_(PLT32|PC32|GOTPCRELX|REX_GOTPCRELX)[ \t]+([^+ -]+)")
      set(target "${CMAKE_MATCH_2}")
      # A section name (".text.unlikely") is code of this object's own.
      if(target MATCHES "^\\.")
        list(APPEND defined "${target}")
      endif()
      list(FIND defined "${target}" at)
      list(FIND ALLOWED_CALLS "${target}" allowed)
      if(at EQUAL -1 AND allowed EQUAL -1)
        list(APPEND failures "${object}: ${function}: ${branch} to ${target}, defined elsewhere")
      endif()
      set(branch "")
    endif()
  endforeach()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "Code that must do only x87 arithmetic does more:\n  ${text}")
endif()
