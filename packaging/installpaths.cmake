# The install folder's paths as the files installed with it spell them. Included by the install
# scripts (where CMAKE_INSTALL_PREFIX is the prefix actually installed under) and by the tests.

# vistrel_settings_folder(OUT PREFIX): the folder of the machine and classes files, as the programs
# look for it: /etc/vistrel for the prefix /usr, <prefix>/etc/vistrel for any other.
function(vistrel_settings_folder out prefix)
    string(REGEX REPLACE "/+$" "" trimmed "${prefix}")
    if(trimmed STREQUAL "" OR trimmed STREQUAL "/usr")
        set(${out} "/etc/vistrel" PARENT_SCOPE)
    else()
        set(${out} "${trimmed}/etc/vistrel" PARENT_SCOPE)
    endif()
endfunction()

# vistrel_exec_quoted(OUT PATH): PATH for use inside a double-quoted argument of a desktop entry's
# Exec key: "%" doubled, then '"', '`', '$' and '\' escaped by a backslash, then every backslash
# escaped once more, since the key is a string value too.
function(vistrel_exec_quoted out path)
    string(REPLACE "%" "%%" text "${path}")
    string(REPLACE "\\" "\\\\" text "${text}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "`" "\\`" text "${text}")
    string(REPLACE "$" "\\$" text "${text}")
    string(REPLACE "\\" "\\\\" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# vistrel_shell_quoted(OUT PATH): PATH for use inside a single-quoted argument of the bus's
# activation file, whose Exec key is read as a shell would: a quote closes, escapes and reopens.
function(vistrel_shell_quoted out path)
    string(REPLACE "'" "'\\''" text "${path}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# vistrel_backslash_quoted(OUT PATH): PATH for use inside a double-quoted Python string or
# settings-file value, where a backslash escapes the next character.
function(vistrel_backslash_quoted out path)
    string(REPLACE "\\" "\\\\" text "${path}")
    string(REPLACE "\"" "\\\"" text "${text}")
    string(REPLACE "\n" "\\n" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# vistrel_configure_installed(TEMPLATE OUTPUT PREFIX): TEMPLATE with @VISTREL_PREFIX@ replaced by
# PREFIX as it is, and @VISTREL_PREFIX_EXEC@, @VISTREL_PREFIX_SHELL@, @VISTREL_PREFIX_PYTHON@,
# @VISTREL_PREFIX_INI@ by the quoted forms above.
function(vistrel_configure_installed template output prefix)
    set(VISTREL_PREFIX "${prefix}")
    vistrel_exec_quoted(VISTREL_PREFIX_EXEC "${prefix}")
    vistrel_shell_quoted(VISTREL_PREFIX_SHELL "${prefix}")
    vistrel_backslash_quoted(VISTREL_PREFIX_PYTHON "${prefix}")
    set(VISTREL_PREFIX_INI "${VISTREL_PREFIX_PYTHON}")
    configure_file("${template}" "${output}" @ONLY)
endfunction()
