# The rest of the hardening on Windows (mingw-w64), after the stack protector and fortify
# that every build gets. mingw-w64's headers treat fortify level 3 as 2.
#
# The stack protector's and fortify's checks live in libssp, linked in statically.
link_libraries(ssp)
# ASLR, with addresses above 4 GiB, and DEP: flags in the PE header that Windows acts on.
add_link_options(LINKER:--dynamicbase LINKER:--high-entropy-va LINKER:--nxcompat)
# Left out: stack-clash protection (mingw GCC 12 crashes compiling a call to a noreturn
# function with it, and Windows probes each new stack page itself through __chkstk),
# control-flow protection (Windows does not act on its markers), a position-independent
# executable (PE code is relocated through ASLR instead), and the ELF relocation options.
