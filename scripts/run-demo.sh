#!/usr/bin/env bash
# Builds the programs and runs corvella-demo, whose port list offers a
# built-in simulated modem first, so it works without hardware.
#
#   run-demo.sh [--screenshot FILE]
#
# Without a display the demo runs on a virtual one (Xvfb), which nobody can
# see: --screenshot FILE has it read the simulated modem, save a picture of
# the window to FILE (PNG) and end, which is how to look at it there.
set -euo pipefail
cd "$(dirname "$0")/.."

screenshot=()
case "${1:-}" in
"") ;;
--screenshot)
    [[ -n "${2:-}" ]] || {
        echo "run-demo.sh: --screenshot precisa de um ARQUIVO (PNG)" >&2
        exit 2
    }
    # The demo runs from the source folder: the file is named from here.
    screenshot=(--screenshot "$(realpath -m -- "$2")")
    ;;
*)
    echo "Uso: bash scripts/run-demo.sh [--screenshot ARQUIVO]" >&2
    exit 2
    ;;
esac

have_display=false
[[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] && have_display=true
if $have_display; then
    bash scripts/install-deps.sh --run-only
else
    bash scripts/install-deps.sh --run-only --display
fi
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build/release -j2 --target corvella corvella-demo corvella-modem-sim

if $have_display; then
    exec build/release/corvella-demo "${screenshot[@]}"
fi
if ((${#screenshot[@]})); then
    echo "Sem tela gráfica: a demonstração roda numa tela virtual (Xvfb), lê o modem" \
        "simulado e grava a imagem da janela em ${screenshot[1]}."
else
    cat <<'TEXT'
Sem tela gráfica: a demonstração roda numa tela virtual (Xvfb), que ninguém vê,
até ser parada com Ctrl+C. Para ver a janela, pare-a e rode
    bash scripts/run-demo.sh --screenshot janela.png
que grava a imagem da janela depois de ler o modem simulado, e termina.
Sem janela, a linha de comando faz o mesmo: corvella-modem-sim e corvella-cli
(README.md, "Your first modem" e "Your first bench").
TEXT
fi
exec xvfb-run -a build/release/corvella-demo "${screenshot[@]}"
