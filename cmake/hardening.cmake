# The hardening of every object the project compiles and of the programs it links: the
# strong stack protector, stack clash probes, control-flow protection, _FORTIFY_SOURCE (3 where the compiler has the dynamic object size
# it needs, else 2; only with optimisation, which it requires, and not under the sanitizers,
# which check the same calls their own way), position-independent executables, and full
# RELRO with BIND_NOW.
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

add_compile_options(-fstack-protector-strong)
# Stack clash probes and, on x86, control-flow protection, where the compiler has them.
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection=full)
  string(MAKE_C_IDENTIFIER "HAVE${flag}" have_flag)
  check_cxx_compiler_flag(${flag} ${have_flag})
  if(${have_flag})
    add_compile_options(${flag})
  endif()
endforeach()

if(NOT SANITIZE)
  check_cxx_source_compiles("
    #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
    #error no dynamic object size
    #endif
    int main() { return 0; }" HAVE_DYNAMIC_OBJECT_SIZE)
  if(HAVE_DYNAMIC_OBJECT_SIZE)
    set(FORTIFY_LEVEL 3)
  else()
    set(FORTIFY_LEVEL 2)
  endif()
  # A compiler that defines it already would warn of the redefinition.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${FORTIFY_LEVEL}>")
endif()

check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options(-Wl,-z,relro -Wl,-z,now)
