# One source tree, two builds. Every portable module is compiled twice: for the
# host (a static library, with the host backend) and for DOS (objects built with
# g++ -m16, linked by ld into a tiny-model image and wrapped by mkexe).

option(QUILLON_SANITIZE "Build the host side with AddressSanitizer and UBSan" OFF)
# The fuzz tree (clang with libFuzzer) builds the host modules and the fuzz
# targets only.
option(QUILLON_FUZZ "Build the fuzz targets (needs clang)" OFF)

add_library(quillon_host_flags INTERFACE)
target_compile_options(quillon_host_flags INTERFACE -Wall -Wextra -g)
# The host side only (the DOS objects keep the project's standard).
target_compile_features(quillon_host_flags INTERFACE cxx_std_20)
target_include_directories(quillon_host_flags INTERFACE ${PROJECT_SOURCE_DIR})
if(QUILLON_FUZZ)
  target_compile_options(quillon_host_flags INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(quillon_host_flags INTERFACE -fsanitize=address,undefined)
elseif(QUILLON_SANITIZE)
  target_compile_options(quillon_host_flags INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(quillon_host_flags INTERFACE -fsanitize=address,undefined)
endif()

# For size (-Oz needs GCC 12): arguments in registers and popped by the
# callee (hand-written assembly follows both conventions), no frame pointer, a
# 4-byte stack alignment (nothing needs more; crt0.S and irq_entry.S give the
# C++ code such a stack), data aligned only as the ABI asks, one prologue per
# function, and the link-time optimizer over each whole program.
set(QUILLON_DOS_CFLAGS
  -m16 -march=i386 -Oz -mregparm=3 -mrtd -fomit-frame-pointer -mpreferred-stack-boundary=2
  -malign-data=abi -fno-shrink-wrap -ffreestanding -fno-exceptions -fno-rtti
  -fno-pic -fno-pie -fno-stack-protector -fno-asynchronous-unwind-tables
  -fno-threadsafe-statics -fno-unwind-tables -mno-mmx -mno-sse -mno-red-zone
  -ffunction-sections -fdata-sections -flto -Wall -Wextra -DQUILLON_DOS)
# The DOS link goes through g++, so that the link-time optimizer sees each
# program whole (one partition), with our linker script and nothing else.
set(QUILLON_DOS_LINK_FLAGS ${QUILLON_DOS_CFLAGS} -flto-partition=one -nostdlib -no-pie
  -Wl,--gc-sections,--no-warn-rwx-segments,--build-id=none)
add_library(quillon_dos_flags INTERFACE)
target_compile_options(quillon_dos_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:${QUILLON_DOS_CFLAGS}>
  $<$<COMPILE_LANGUAGE:ASM>:-m16 -march=i386>)
target_include_directories(quillon_dos_flags INTERFACE ${PROJECT_SOURCE_DIR})

# quillon_module(NAME [DOS_ONLY] SOURCES ... [HOST_SOURCES ...] [DOS_SOURCES ...] [DEPENDS mod ...])
# Defines NAME_host (static library) and NAME_dos (object library).
function(quillon_module name)
  cmake_parse_arguments(M "DOS_ONLY" "" "SOURCES;HOST_SOURCES;DOS_SOURCES;DEPENDS" ${ARGN})
  if(NOT M_DOS_ONLY)
    add_library(${name}_host STATIC ${M_SOURCES} ${M_HOST_SOURCES})
    target_link_libraries(${name}_host PUBLIC quillon_host_flags)
    foreach(dep ${M_DEPENDS})
      target_link_libraries(${name}_host PUBLIC ${dep}_host)
    endforeach()
  endif()
  if(QUILLON_FUZZ)
    return()
  endif()
  add_library(${name}_dos OBJECT ${M_SOURCES} ${M_DOS_SOURCES})
  target_link_libraries(${name}_dos PRIVATE quillon_dos_flags)
  set_property(TARGET ${name}_dos PROPERTY QUILLON_DEPENDS ${M_DEPENDS})
endfunction()

# The DOS objects of a module and of everything it depends on.
function(quillon_collect_dos_objects out)
  set(seen)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue m)
    if(m IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${m})
    get_property(deps TARGET ${m}_dos PROPERTY QUILLON_DEPENDS)
    list(APPEND queue ${deps})
  endwhile()
  set(objs)
  foreach(m ${seen})
    list(APPEND objs $<TARGET_OBJECTS:${m}_dos>)
  endforeach()
  set(${out} ${objs} PARENT_SCOPE)
endfunction()

# The decoder stub at the front of a packed program, linked on its own.
function(quillon_dos_unpack_stub)
  if(QUILLON_FUZZ)
    return()
  endif()
  add_library(dos_unpack_stub OBJECT ${PROJECT_SOURCE_DIR}/platform/dos/unpack.S)
  target_link_libraries(dos_unpack_stub PRIVATE quillon_dos_flags)
  set(elf ${PROJECT_BINARY_DIR}/UNPACK.elf)
  add_custom_command(OUTPUT ${elf}
    COMMAND ${CMAKE_CXX_COMPILER} -m16 -nostdlib -no-pie -Wl,--build-id=none,--no-warn-rwx-segments
            -T ${PROJECT_SOURCE_DIR}/platform/dos/tiny.ld -o ${elf} $<TARGET_OBJECTS:dos_unpack_stub>
    DEPENDS $<TARGET_OBJECTS:dos_unpack_stub> ${PROJECT_SOURCE_DIR}/platform/dos/tiny.ld
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(dos_unpack_stub_elf DEPENDS ${elf})
  set_property(GLOBAL PROPERTY QUILLON_UNPACK_STUB ${elf})
endfunction()

# quillon_dos_program(NAME MODULES mod ... [PACK] [PAYLOADS EXE ...] [DIR dir] [START mod])
# Links build/dos/NAME.EXE (or DIR/NAME.EXE); PAYLOADS are DOS executables carried ahead of the
# program image (mkexe places them and points CS:IP past them). mkexe takes the
# image and the memory the program needs from the linked ELF file. PACK ships
# the image packed behind the decoder stub, and puts the same program unpacked
# in build/dos/plain/NAME.EXE (the bench compares the two). START names a
# module with a start of its own in place of the programs' (platform/dos).
function(quillon_dos_program name)
  if(QUILLON_FUZZ)
    return()
  endif()
  cmake_parse_arguments(P "PACK" "DIR;START" "MODULES;PAYLOADS;PAYLOAD_TARGETS" ${ARGN})
  if(NOT P_DIR)
    set(P_DIR ${QUILLON_DOS_DIR})
  endif()
  if(NOT P_START)
    set(P_START platform_dos_start)
  endif()
  file(MAKE_DIRECTORY ${P_DIR})
  quillon_collect_dos_objects(objs ${P_START} ${P_MODULES})
  set(elf ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf)
  set(exe ${P_DIR}/${name}.EXE)
  set(script ${PROJECT_SOURCE_DIR}/platform/dos/tiny.ld)
  set(payload_args)
  foreach(p ${P_PAYLOADS})
    list(APPEND payload_args --payload ${p})
  endforeach()
  set(outputs ${exe})
  set(pack_depends)
  if(P_PACK)
    get_property(stub GLOBAL PROPERTY QUILLON_UNPACK_STUB)
    set(plain ${QUILLON_DOS_DIR}/plain/${name}.EXE)
    file(MAKE_DIRECTORY ${QUILLON_DOS_DIR}/plain)
    list(APPEND payload_args --pack ${stub} ${plain})
    list(APPEND outputs ${plain})
    set(pack_depends ${stub} dos_unpack_stub_elf)
  endif()
  add_custom_command(OUTPUT ${outputs}
    COMMAND ${CMAKE_CXX_COMPILER} ${QUILLON_DOS_LINK_FLAGS} -T ${script}
            -Wl,-Map=${CMAKE_CURRENT_BINARY_DIR}/${name}.map -o ${elf} ${objs}
    COMMAND $<TARGET_FILE:mkexe> exe ${elf} ${exe} ${payload_args}
    DEPENDS ${objs} ${script} mkexe ${P_PAYLOADS} ${P_PAYLOAD_TARGETS} ${pack_depends}
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${name}_exe ALL DEPENDS ${outputs})
endfunction()

# quillon_host_program(NAME MODULES mod ... [SOURCES ...])
function(quillon_host_program name)
  if(QUILLON_FUZZ)
    return()
  endif()
  cmake_parse_arguments(P "" "" "MODULES;SOURCES" ${ARGN})
  add_executable(${name} ${PROJECT_SOURCE_DIR}/hostmain/main.cpp ${P_SOURCES})
  foreach(m ${P_MODULES})
    target_link_libraries(${name} PRIVATE ${m}_host)
  endforeach()
  target_link_libraries(${name} PRIVATE host_attach)
endfunction()
