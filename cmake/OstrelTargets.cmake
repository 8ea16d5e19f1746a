# Shared build settings: kernel-code flags, the driver's object libraries, the two GoogleTest builds, and the test
# helper.

# Everything compiled into the driver image follows the kernel's C++ rules.
add_library(ostrel_kernel_code INTERFACE)
target_compile_options(ostrel_kernel_code INTERFACE
  -fno-exceptions -fno-rtti -fno-threadsafe-statics
  -Wall -Wextra -Wno-unused-parameter -Wno-multichar -Wno-missing-field-initializers)

if(OSTREL_WINDOWS)
  # mingw-w64's kernel headers; the DDK folder must come before the user-mode one.
  target_include_directories(ostrel_kernel_code SYSTEM INTERFACE ${OSTREL_MINGW_DDK_INCLUDE})
  target_compile_options(ostrel_kernel_code INTERFACE -ffreestanding -mno-red-zone -fno-stack-protector)
  # mingw-w64's wdm.h defines these two itself; keep its intrinsic header from declaring them first.
  target_compile_definitions(ostrel_kernel_code INTERFACE _AMD64_ NTDDI_VERSION=0x0A000000 _WIN32_WINNT=0x0A00
    __INTRINSIC_DEFINED_InterlockedBitTestAndSet __INTRINSIC_DEFINED_InterlockedBitTestAndReset)
else()
  # WCHAR and L"..." are 16 bits wide in the driver, as on Windows.
  target_compile_options(ostrel_kernel_code INTERFACE -fshort-wchar)
  target_include_directories(ostrel_kernel_code INTERFACE ${CMAKE_SOURCE_DIR}/platform/include)
endif()

# ostrel_driver_objects(name SOURCES s... LIBS l...)
# Object files of the driver image (so that the image holds every one of them): the kernel's C++ rules, includes from
# the source root, `LIBS` public, and on Linux the stand-in machine that provides the kernel, HAL and class-driver
# calls.
function(ostrel_driver_objects name)
  cmake_parse_arguments(D "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${D_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ostrel_kernel_code PUBLIC ${D_LIBS})
  if(NOT OSTREL_WINDOWS)
    target_link_libraries(${name} PUBLIC ostrel_platform)
  endif()
endfunction()

if(NOT OSTREL_WINDOWS)
  # Kernel-side code outside the driver image (the stand-in, simulated boards, their tests):
  # same 16-bit WCHAR, but exceptions and the standard library are allowed.
  add_library(ostrel_kernel_side INTERFACE)
  target_compile_options(ostrel_kernel_side INTERFACE -fshort-wchar -Wall -Wextra -Wno-unused-parameter -Wno-multichar -Wno-missing-field-initializers)
  target_include_directories(ostrel_kernel_side INTERFACE ${CMAKE_SOURCE_DIR}/platform/include ${CMAKE_SOURCE_DIR})

  # GoogleTest from the source Debian ships, built once per wchar_t width.
  set(OSTREL_GTEST_ROOT /usr/src/googletest/googletest CACHE PATH "GoogleTest source")
  find_package(Threads REQUIRED)
  foreach(flavour kernel user)
    add_library(ostrel_gtest_${flavour} STATIC
      ${OSTREL_GTEST_ROOT}/src/gtest-all.cc ${OSTREL_GTEST_ROOT}/src/gtest_main.cc)
    target_include_directories(ostrel_gtest_${flavour} SYSTEM PUBLIC ${OSTREL_GTEST_ROOT}/include)
    target_include_directories(ostrel_gtest_${flavour} PRIVATE ${OSTREL_GTEST_ROOT})
    target_link_libraries(ostrel_gtest_${flavour} PUBLIC Threads::Threads)
  endforeach()
  target_compile_options(ostrel_gtest_kernel PUBLIC -fshort-wchar)

  # ostrel_add_test(NAME n SOURCES s... LIBS l... [USER_SIDE])
  # Kernel-side tests link the stand-in machine; user-side tests keep the native wchar_t.
  function(ostrel_add_test)
    cmake_parse_arguments(T "USER_SIDE" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    if(T_USER_SIDE)
      target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ostrel_gtest_user)
      target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
    else()
      target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} ostrel_platform ostrel_kernel_side ostrel_gtest_kernel)
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 900)
  endfunction()
endif()
