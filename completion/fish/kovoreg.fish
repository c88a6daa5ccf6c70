# fish completion for kovoreg: commands, the roots a KEY starts with, the
# reg-style switches and the value types; registry files for import and
# export, where "-" is standard output too.

# The names (KEY, FILE) typed after the command, switches and their values
# left out; "--" ends the switches.
function __kovoreg_names
    set -l skip 0
    set -l ended 0
    for token in (commandline -opc)[3..-1]
        if test $skip = 1
            set skip 0
            continue
        end
        if test $ended = 0
            switch $token
                case --
                    set ended 1
                    continue
                case /v -v /t -t /d -d
                    set skip 1
                    continue
                case /ve -ve '/?' -h --help
                    continue
            end
        end
        echo $token
    end
end

# True when the command is one of $argv and `count` names were typed after it.
function __kovoreg_at -a count
    set -l tokens (commandline -opc)
    test (count $tokens) -ge 2; or return 1
    contains -- $tokens[2] $argv[2..-1]; or return 1
    test (count (__kovoreg_names)) -eq $count
end

# The roots a KEY starts with, each with the backslash to go on from.
function __kovoreg_roots
    for root in HKCU HKLM HKCR HKEY_CURRENT_USER HKEY_LOCAL_MACHINE HKEY_CLASSES_ROOT
        echo $root\\
    end
end

# True when the word before the current one is one of $argv.
function __kovoreg_after
    contains -- (commandline -opc)[-1] $argv
end

complete -c kovoreg -f
complete -c kovoreg -n "test (count (commandline -opc)) -eq 1" -a query -d 'Show a key or one of its values'
complete -c kovoreg -n "test (count (commandline -opc)) -eq 1" -a add -d 'Create a key or set a value'
complete -c kovoreg -n "test (count (commandline -opc)) -eq 1" -a delete -d 'Delete a key or a value'
complete -c kovoreg -n "test (count (commandline -opc)) -eq 1" -a export -d 'Write a key to a registry file'
complete -c kovoreg -n "test (count (commandline -opc)) -eq 1" -a import -d 'Apply a registry file'
complete -c kovoreg -n "test (count (commandline -opc)) -eq 1" -l help -d 'Show the help'
complete -c kovoreg -n "test (count (commandline -opc)) -eq 1" -l version -d 'Print the version'

complete -c kovoreg -n "__kovoreg_at 0 query add delete export" -a '(__kovoreg_roots)' -d 'Root key'
complete -c kovoreg -n "__kovoreg_at 1 query add delete" -a '/v /ve' -d 'Value name (/ve: the default value)'
complete -c kovoreg -n "__kovoreg_at 1 add" -a '/t /d' -d 'Type and data'
complete -c kovoreg -n "__kovoreg_after /t -t" -x -a 'REG_SZ REG_DWORD REG_BINARY'
complete -c kovoreg -n "__kovoreg_at 1 export" -a '(__fish_complete_suffix .reg) -'
complete -c kovoreg -n "__kovoreg_at 0 import" -a '(__fish_complete_suffix .reg)'
