#!/bin/sh
# Fails when an option or a command that PROGRAM accepts has no entry in its
# manual page PAGE.
#
#   man_options.sh PAGE PROGRAM
#
# What the program accepts is read from the program itself: its --help, and
# for each command its help lists (a "Subcommands:" section) the help of that
# command. The options are those of the help's usage lines and option lines
# (lines that begin, after blanks, with "usage:", the program's name, "[", "("
# or "-"). An entry is the tag of a .TP or .TQ paragraph: an option has an
# entry when it is one of the tag's words, a command when its tag begins with
# it.
set -u
page=$1
program=$2
name=$(basename "$program")

fail() { echo "$page: $*"; status=1; }
status=0

# The options of a help text, one a line.
options_of() {
    grep -E "^[[:space:]]*(usage:|Usage:|$name|[[(-])" |
        grep -oE '(^|[][ (|,])--?[A-Za-z][A-Za-z0-9-]*' |
        sed 's/^[^-]*//'
}

# The tags of the page's entries with the roff escapes taken out, one a line.
tags=$(awk '
    tag { print; tag = 0; next }
    /^\.(TP|TQ)([ \t]|$)/ { tag = 1 }
' "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g' -e 's/"//g' -e 's/^\.[A-Z]* *//')
[ -n "$tags" ] || { echo "$page: no entries (.TP) found"; exit 1; }

help=$("$program" --help) || { echo "$program --help failed"; exit 1; }
commands=$(printf '%s\n' "$help" | awk '/^Subcommands:$/ { on = 1; next } on && NF == 0 { on = 0 } on { print $1 }')

# Each line: the option, then the help it came from.
wanted=$(printf '%s\n' "$help" | options_of | sed "s|\$| ($name --help)|")
for command in $commands; do
    printf '%s\n' "$tags" | grep -qE "^$command( |$)" || fail "no entry for the command $command"
    command_help=$("$program" "$command" --help) || { fail "$program $command --help failed"; continue; }
    wanted="$wanted
$(printf '%s\n' "$command_help" | options_of | sed "s|\$| ($name $command --help)|")"
done
wanted=$(printf '%s\n' "$wanted" | grep -v '^$' | sort -u)
[ -n "$wanted" ] || { echo "$page: no options found in the help of $name"; exit 1; }

missing=$(printf '%s\n' "$wanted" | while read -r option source; do
    printf '%s\n' "$tags" | tr ' ,' '\n\n' | grep -qxF -- "$option" || echo "$page: no entry for $option $source"
done)
[ -z "$missing" ] || { echo "$missing"; status=1; }
exit $status
