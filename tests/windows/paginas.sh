#!/usr/bin/env bash
# R08 and R10 from kolva-relatorio.exe under Wine against the Linux build's, on the same plant
# and filters at the same server time: same page count, same text line for line once the print
# date and the user name are set aside.
#   paginas.sh PASTA_WINDOWS LINUX_BIN PLANTA SAIDA
set -euo pipefail
pasta=$1 linux_bin=$2 planta=$3 saida=$4
if [ ! -x "$linux_bin/kolva-relatorio" ]; then
  echo "Sem a construção Linux ($linux_bin): comparação pulada."
  exit 77
fi
wine=${KOLVA_WINE:-/usr/lib/wine/wine64}
rm -rf "$saida"; mkdir -p "$saida"
printf 'SERVER NAME=sqlite:%s\nUSER NAME=KOLVA\nDEFAULT COMPANY=1\n' "$planta" > "$saida/conexao-linux.txt"
printf 'SERVER NAME=sqlite:Z:%s\r\nUSER NAME=KOLVA\r\nDEFAULT COMPANY=1\r\n' "$planta" > "$saida/conexao-windows.txt"
export KOLVA_HORA_SERVIDOR="2026-11-10 15:30:00"

# shellcheck source=comum.sh
. "$(dirname "${BASH_SOURCE[0]}")/comum.sh"

falhou=0
for caso in "r10 --linha 1 --data 10/11/2026" "r08 --linha 1 --data 10/11/2026 --assinaturas" \
            "r10 --linha 2 --data 10/11/2026 --situacao nao-conforme"; do
  read -r -a args <<< "$caso"
  nome=$(tr ' /' '__' <<< "$caso" | tr -d -- '-')
  QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$linux_bin/kolva-relatorio" "${args[@]}" \
    --conexao "$saida/conexao-linux.txt" --pdf "$saida/$nome-linux.pdf" > /dev/null
  inicio=$SECONDS
  "$wine" "$pasta/kolva-relatorio.exe" "${args[@]}" --conexao "Z:$saida/conexao-windows.txt" \
    --pdf "Z:$saida/$nome-windows.pdf" > "$saida/$nome-windows.out" 2>&1 || {
      echo "FALHA: kolva-relatorio.exe $caso"; cat "$saida/$nome-windows.out"; falhou=1; continue; }
  segundos=$((SECONDS - inicio))
  pl=$(pdfinfo "$saida/$nome-linux.pdf" | awk '/^Pages:/ {print $2}')
  pw=$(pdfinfo "$saida/$nome-windows.pdf" | awk '/^Pages:/ {print $2}')
  texto "$saida/$nome-linux.pdf" > "$saida/$nome-linux.txt"
  texto "$saida/$nome-windows.pdf" > "$saida/$nome-windows.txt"
  if [ "$pl" != "$pw" ]; then
    echo "FALHA: $caso: $pl página(s) no Linux, $pw no Windows"; falhou=1
  elif ! diff -u "$saida/$nome-linux.txt" "$saida/$nome-windows.txt" > "$saida/$nome.diff"; then
    echo "FALHA: $caso: o texto difere"; head -40 "$saida/$nome.diff"; falhou=1
  else
    echo "igual: $caso: $pw página(s), $(wc -l < "$saida/$nome-windows.txt") linhas de texto; Windows em ${segundos} s"
  fi
done
exit $falhou
