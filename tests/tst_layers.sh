#!/usr/bin/env bash
# The program's layers, judged by what each source file includes. From the
# bottom up: the rules; the serial layer (link/); the modem session; text
# formats (text/); the profile; the provisioning of one modem on one port
# (provisioning/); the station (station/); and on top the two front ends,
# the window (shell/) and the command line (cli/).
#   - each layer below the front ends includes only from itself and the
#     layers its row below names;
#   - the front ends never include each other: the window nothing from cli/,
#     the command line nothing from shell/;
#   - outside the window's folder, no file includes a widget header or one
#     of the window's own headers; outside the command line's folder, none
#     includes the command line's (its terminal code among them);
#   - below the front ends, Qt Core only, and Qt Serial Port where a layer
#     talks to ports; Qt Sql in the station, which forwards its trail to a
#     database server;
#   - below the front ends, no code writes to the standard streams (stdout,
#     stderr, std::cout, printf, ...): what a layer has to say goes up to a
#     front end, which puts it on its terminal.
# Every include or use that breaks a rule is printed on a line of its own, as
# file:line: what is wrong; the exit status is then 1.
#
#   tst_layers.sh <src-dir> [<qt-include-dir>]
#
# The Qt include directory (the one holding QtCore/, QtWidgets/, ...) tells
# which module a header such as <QLabel> comes from. Without it, only
# <QtModule/...> includes and the common widget classes are recognised.
set -uo pipefail

src=${1:?usage: tst_layers.sh <src-dir> [<qt-include-dir>]}
qt_include=${2:-}
src=${src%/}

if [[ -n $qt_include && ! -d $qt_include/QtCore ]]; then
    echo "no QtCore/ under $qt_include: give the directory that holds Qt's module folders" >&2
    exit 2
fi

violations=0
checked=0
# The standard streams named in code (comments are taken off first).
stream_use='(^|[^[:alnum:]_])(stdout|stderr|std::cout|std::cerr|std::clog|printf|fprintf|puts|fputs|fwrite)([^[:alnum:]_]|$)'

report() {
    echo "$1:$2: $3"
    violations=$((violations + 1))
}

# The project folders a layer may include from; empty for folders with no
# rule beyond the front ends' (top-level headers shared by every program).
allowed_layers() {
    case $1 in
    rules) echo "rules" ;;
    link) echo "link rules" ;;
    session) echo "session link rules" ;;
    text) echo "text rules" ;;
    profile) echo "profile text rules" ;;
    provisioning) echo "provisioning profile text session link rules" ;;
    station) echo "station provisioning profile text session link rules" ;;
    shell) echo "shell station provisioning profile text session link rules" ;;
    cli) echo "cli station provisioning profile text session link rules" ;;
    *) echo "" ;;
    esac
}

# The Qt modules a layer may use; empty for no rule but "no widgets".
allowed_modules() {
    case $1 in
    rules | text | profile) echo "QtCore" ;;
    link | session | provisioning | cli) echo "QtCore QtSerialPort" ;;
    # The station forwards its trail to a database server.
    station) echo "QtCore QtSerialPort QtSql" ;;
    *) echo "" ;;
    esac
}

# Widget classes recognised when no Qt include directory was given.
fallback_widgets=" QWidget QApplication QLabel QPushButton QComboBox QLineEdit QRadioButton
 QCheckBox QGroupBox QFrame QPlainTextEdit QTextEdit QMainWindow QDialog QMessageBox QMenu
 QLayout QGridLayout QHBoxLayout QVBoxLayout QBoxLayout QAbstractButton QSpinBox QScrollArea
 QStyle QToolTip QtWidgets "

# The Qt module an angle-bracket include comes from; empty when it is no Qt
# header or cannot be told.
module_of() {
    local header=$1
    if [[ $header == Qt*/* ]]; then
        echo "${header%%/*}"
        return
    fi
    if [[ -n $qt_include ]]; then
        local module
        # The modules every layer may use first: a name found there is theirs.
        for module in QtCore QtSerialPort QtWidgets; do
            if [[ -f $qt_include/$module/$header ]]; then
                echo "$module"
                return
            fi
        done
        local dir
        for dir in "$qt_include"/Qt*/; do
            if [[ -f $dir$header ]]; then
                basename "$dir"
                return
            fi
        done
        return
    fi
    if [[ $fallback_widgets == *" $header "* ]]; then
        echo QtWidgets
    fi
}

# The folder under src/ that a quoted include names: "session/x.h" is read
# from src/, "../shell/x.h" from the including file's folder, and a bare
# name is the including folder's own (or a generated header).
target_layer() {
    local file_dir=$1 header=$2 path front
    case $header in
    ../* | ./*) path=$(realpath -m --relative-to="$src" "$file_dir/$header") ;;
    */*) path=$header ;;
    *)
        # A bare name that is one of a front end's headers would still reach
        # it through an include path.
        for front in shell cli; do
            if [[ -f $src/$front/$header && ! -f $file_dir/$header ]]; then
                echo $front
                return
            fi
        done
        return
        ;;
    esac
    echo "${path%%/*}"
}

while IFS= read -r -d '' file; do
    rel=${file#"$src"/}
    if [[ $rel == */* ]]; then
        layer=${rel%%/*}
    else
        layer=""
    fi
    file_dir=$(dirname "$file")
    layers=$(allowed_layers "$layer")
    modules=$(allowed_modules "$layer")
    checked=$((checked + 1))

    while IFS= read -r match; do
        line=${match%%:*}
        text=${match#*:}
        if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
            header=${BASH_REMATCH[1]}
            module=$(module_of "$header")
            [[ -z $module ]] && continue
            if [[ $module == QtWidgets && $layer != shell ]]; then
                report "$rel" "$line" "widget header <$header> outside the window's folder"
            elif [[ -n $modules && " $modules " != *" $module "* ]]; then
                report "$rel" "$line" "<$header> is from $module; ${layer}/ uses only $modules"
            fi
        elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
            header=${BASH_REMATCH[1]}
            target=$(target_layer "$file_dir" "$header")
            [[ -z $target || $target == "$layer" ]] && continue
            if [[ $target == shell ]]; then
                report "$rel" "$line" "the window's header \"$header\" outside the window's folder"
            elif [[ $target == cli ]]; then
                report "$rel" "$line" "the command line's header \"$header\" (terminal code) outside the command line's folder"
            elif [[ -n $layers && " $layers " != *" $target "* ]]; then
                report "$rel" "$line" "\"$header\" is from ${target}/; ${layer}/ includes only from: $layers"
            fi
        fi
    done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$file")

    # The layers below the front ends (files of no layer are the programs'
    # shared headers, checked only for their includes).
    if [[ -n $layer && $layer != shell && $layer != cli ]]; then
        while IFS= read -r match; do
            line=${match%%:*}
            text=${match#*:}
            [[ $text =~ $stream_use ]] || continue
            report "$rel" "$line" "writes to the standard streams (${BASH_REMATCH[2]}); below the front ends, what a layer says goes up to a front end"
        done < <(sed 's|//.*||' "$file" | grep -n -E "$stream_use")
    fi
done < <(find "$src" -type f \
    \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.cc' -o -name '*.in' \) -print0 |
    sort -z)

if ((checked == 0)); then
    echo "no source files under $src" >&2
    exit 2
fi
if ((violations > 0)); then
    echo "$violations layer violation(s) in $checked files"
    exit 1
fi
echo "$checked files keep to their layers"
