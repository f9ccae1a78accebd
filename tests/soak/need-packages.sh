# Sourced by the game scripts: need_packages WHO PACKAGE:COMMAND... installs with apt-get the
# packages whose command is not found, and returns 1 with a message from WHO when it cannot.
need_packages() {
    local who=$1 pair missing=()
    shift
    for pair in "$@"; do
        command -v "${pair#*:}" >/dev/null || missing+=("${pair%%:*}")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null && return 0
    echo "$who: cannot install ${missing[*]}" >&2
    return 1
}
