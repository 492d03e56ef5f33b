# Run by CPack on the staged install tree before it is packed, doing what Debian's own packages
# get from debhelper: manual pages and the changelog compressed with gzip -9n (no name or time
# stored), and the binaries' .comment section (compiler versions) removed.
file(GLOB_RECURSE staged LIST_DIRECTORIES false ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*)
set(compressed ${staged})
list(FILTER compressed INCLUDE REGEX "/share/man/man[1-9]/[^/]+\\.[1-9]$|/share/doc/dropshrink/changelog$")
set(programs ${staged})
list(FILTER programs INCLUDE REGEX "/bin/[^/]+$")
if(NOT compressed OR NOT programs)
  message(FATAL_ERROR "no manual page, changelog or program under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(file IN LISTS compressed)
  execute_process(COMMAND gzip -9n ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
foreach(file IN LISTS programs)
  execute_process(COMMAND objcopy --remove-section=.comment ${file} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
