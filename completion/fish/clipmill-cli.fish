# fish completion for clipmill-cli: commands, conversion modes by number and
# name, options and their values; AVI files for inputs, any file for a map's
# input (AVI or WAVE), folders after --output-dir.

# The words typed before the current one that are no option (nor an
# option's value): the command first, then its arguments.
function __clipmill_cli_names
    set -l skip 0
    set -l ended 0
    for token in (commandline -opc)[2..-1]
        if test $skip = 1
            set skip 0
            continue
        end
        if test $ended = 0
            switch $token
                case --
                    set ended 1
                    continue
                case --lang --jobs --output-dir
                    set skip 1
                    continue
                case '-*'
                    continue
            end
        end
        echo $token
    end
end

# True when the names typed so far are exactly those given.
function __clipmill_cli_at
    set -l names (__clipmill_cli_names)
    test (count $names) -eq (count $argv); or return 1
    for i in (seq (count $argv))
        test $argv[$i] = '*'; or test $argv[$i] = $names[$i]; or return 1
    end
end

set -l commands convert map classify info check repair
complete -c clipmill-cli -f
complete -c clipmill-cli -n "__clipmill_cli_at" -a convert -d 'Convert Motion-JPEG AVI files'
complete -c clipmill-cli -n "__clipmill_cli_at" -a map -d 'Write the text map of an AVI or WAVE file'
complete -c clipmill-cli -n "__clipmill_cli_at" -a classify -d 'Print the classification word of a file'
complete -c clipmill-cli -n "__clipmill_cli_at" -a info -d 'Show what the headers of files say'
complete -c clipmill-cli -n "__clipmill_cli_at" -a check -d 'Say whether files are sound'
complete -c clipmill-cli -n "__clipmill_cli_at" -a repair -d 'Rescue damaged clips'

complete -c clipmill-cli -n "__clipmill_cli_at convert" -a '0 1 2 3 4 5' -d 'Mode'
complete -c clipmill-cli -n "__clipmill_cli_at convert" -a 'qx62-to-avi qx62-to-avi-still avi-to-qx62 avi-to-qx62-still avi-to-avi-still avi-to-txt' -d 'Mode'
complete -c clipmill-cli -n "__fish_seen_subcommand_from map" -F
complete -c clipmill-cli -n "__fish_seen_subcommand_from $commands; and not __clipmill_cli_at convert; and not __fish_seen_subcommand_from map" -a '(__fish_complete_suffix .avi)'

complete -c clipmill-cli -l lang -x -a 'ENG GER FRE' -d 'Language of the messages'
complete -c clipmill-cli -l yes -d 'Answer Yes to every question'
complete -c clipmill-cli -l no -d 'Answer No to every question'
complete -c clipmill-cli -l json -d 'Report in JSON'
complete -c clipmill-cli -s q -l quiet -d 'Say less'
complete -c clipmill-cli -s v -l verbose -d 'Say more'
complete -c clipmill-cli -l no-clobber -d 'Never replace an existing output'
complete -c clipmill-cli -l skip-existing -d 'Leave out inputs whose output exists'
complete -c clipmill-cli -l jobs -x -d 'Conversions at once'
complete -c clipmill-cli -l output-dir -x -a '(__fish_complete_directories)' -d 'Folder for the outputs'
complete -c clipmill-cli -l in-place -d 'Replace each input'
complete -c clipmill-cli -l like -r -a '(__fish_complete_suffix .avi)' -d 'Repair: headers of a healthy clip'
complete -c clipmill-cli -n "__fish_seen_subcommand_from check" -l decode -d 'Decode every picture'
complete -c clipmill-cli -s h -l help -d 'Show the help'
complete -c clipmill-cli -l version -d 'Print the version'
