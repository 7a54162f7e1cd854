#!/usr/bin/env bash
# A job from kolva-relatorio.exe --impressora under Wine: the Windows spooler (Wine's, which hands
# jobs to the CUPS queues of CUPS_SERVER) takes it into the cups-pdf queue, with the pages of the
# same report written as a PDF; an unknown queue ends with status 4 and nothing is sent.
#   impressao.sh PASTA_WINDOWS LINUX_BIN PLANTA SAIDA
set -euo pipefail
pasta=$1 planta=$3 saida=$4
if [ -z "${CUPS_SERVER:-}" ] || [ -z "${KOLVA_CUPS_FILA:-}" ] || [ -z "${KOLVA_CUPS_PDF_DIR:-}" ]; then
  echo "Sem o CUPS dos testes (scripts/cups start): impressão pulada."
  exit 77
fi
wine=${KOLVA_WINE:-/usr/lib/wine/wine64}
rm -rf "$saida"; mkdir -p "$saida"
printf 'SERVER NAME=sqlite:Z:%s\r\nDEFAULT COMPANY=1\r\n' "$planta" > "$saida/conexao.txt"
export KOLVA_HORA_SERVIDOR="2026-11-10 15:30:00"
relatorio=(r08 --linha 1 --data 10/11/2026 --conexao "Z:$saida/conexao.txt")

# An unknown queue: status 4, a Portuguese message, nothing sent.
status=0
"$wine" "$pasta/kolva-relatorio.exe" "${relatorio[@]}" --impressora nao-existe > "$saida/desconhecida.out" 2>&1 || status=$?
if [ "$status" != 4 ] || ! grep -q 'não existe' "$saida/desconhecida.out"; then
  echo "FALHA: fila desconhecida terminou com $status:"; cat "$saida/desconhecida.out"; exit 1
fi
echo "fila desconhecida: status 4: $(grep -m1 'não existe' "$saida/desconhecida.out")"

"$wine" "$pasta/kolva-relatorio.exe" "${relatorio[@]}" --pdf "Z:$saida/referencia.pdf" > /dev/null
antes=$(find "$KOLVA_CUPS_PDF_DIR" -name '*.pdf' 2>/dev/null | wc -l)
status=0
"$wine" "$pasta/kolva-relatorio.exe" "${relatorio[@]}" --impressora "$KOLVA_CUPS_FILA" > "$saida/trabalho.out" 2>&1 || status=$?
if [ "$status" != 0 ]; then
  echo "FALHA: impressão terminou com $status:"; cat "$saida/trabalho.out"; exit 1
fi
echo "spooler do Windows: $(head -1 "$saida/trabalho.out")"

# cups-pdf writes the job's PDF once the job is done.
impresso=
for _ in $(seq 1 240); do
  if [ "$(find "$KOLVA_CUPS_PDF_DIR" -name '*.pdf' | wc -l)" -gt "$antes" ]; then
    impresso=$(ls -t "$KOLVA_CUPS_PDF_DIR"/*.pdf | head -1)
    sleep 1
    break
  fi
  sleep 0.5
done
if [ -z "$impresso" ]; then
  echo "FALHA: nenhum PDF chegou à fila $KOLVA_CUPS_FILA"; exit 1
fi
cp "$impresso" "$saida/impresso.pdf"
pr=$(pdfinfo "$saida/referencia.pdf" | awk '/^Pages:/ {print $2}')
pi=$(pdfinfo "$saida/impresso.pdf" | awk '/^Pages:/ {print $2}')
if [ "$pr" != "$pi" ]; then
  echo "FALHA: o relatório tem $pr página(s), a fila recebeu $pi"; exit 1
fi
# Each printed page against the report's own, drawn at low resolution: the same marks in the
# same places (a loose match, as the printer path redraws the glyphs).
pdftoppm -r 30 -gray "$saida/referencia.pdf" "$saida/ref"
pdftoppm -r 30 -gray "$saida/impresso.pdf" "$saida/imp"
python3 - "$saida" <<'PY'
import sys, glob, os
saida = sys.argv[1]
def pgm(path):
    with open(path, 'rb') as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][-w*h:]
refs = sorted(glob.glob(os.path.join(saida, 'ref-*.pgm')))
imps = sorted(glob.glob(os.path.join(saida, 'imp-*.pgm')))
pior = 0.0
for r, i in zip(refs, imps):
    wr, hr, a = pgm(r)
    wi, hi, b = pgm(i)
    if (wr, hr) != (wi, hi):
        print(f"FALHA: {os.path.basename(i)}: {wi}x{hi} em vez de {wr}x{hr}")
        sys.exit(1)
    escuros_a = sum(1 for x in a if x < 128)
    diferentes = sum(1 for x, y in zip(a, b) if (x < 128) != (y < 128))
    fracao = diferentes / max(escuros_a, 1)
    pior = max(pior, fracao)
    if fracao > 0.25:
        print(f"FALHA: {os.path.basename(i)}: {fracao:.0%} dos pontos escuros diferem")
        sys.exit(1)
print(f"{len(refs)} página(s) iguais à referência (pior página: {pior:.1%} dos pontos escuros diferem)")
PY
