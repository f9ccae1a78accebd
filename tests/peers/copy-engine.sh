# Sourced by the peer scripts: copy_engine ENGINE DIR copies the engine into DIR with the data
# files beside it (book, tables), as "make run" has them.
copy_engine() {
    local engine=$1 dir=$2 data
    mkdir -p "$dir"
    cp "$engine" "$dir/"
    for data in "$(dirname "$engine")"/*.{bk,ftw,ftb,bbw,bbb,dtw,dtb}; do
        [ -e "$data" ] && cp "$data" "$dir/"
    done
    return 0
}

# polyglot_settings NAME DIR WORK writes WORK/vexil-uci.ini: polyglot starts ./NAME in DIR (the
# engine as UCI), logs to WORK/polyglot.log and lets it resign.
polyglot_settings() {
    cat >"$3/vexil-uci.ini" <<INI
[PolyGlot]
EngineCommand = ./$1
EngineDir = $2
Log = true
LogFile = $3/polyglot.log
Resign = true
INI
}
