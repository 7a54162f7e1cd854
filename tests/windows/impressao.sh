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
printf 'SERVER NAME=sqlite:Z:%s\r\nUSER NAME=KOLVA\r\nDEFAULT COMPANY=1\r\n' "$planta" > "$saida/conexao.txt"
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

# cups-pdf creates the job's PDF and fills it while the job runs: take it once the file is there,
# the queue has no job left unfinished, and the file reads as a whole PDF.
impresso=
for _ in $(seq 1 240); do
  if [ -z "$impresso" ] && [ "$(find "$KOLVA_CUPS_PDF_DIR" -name '*.pdf' | wc -l)" -gt "$antes" ]; then
    impresso=$(ls -t "$KOLVA_CUPS_PDF_DIR"/*.pdf | head -1)
  fi
  if [ -n "$impresso" ] && [ -z "$(lpstat -W not-completed -o "$KOLVA_CUPS_FILA" 2>/dev/null)" ] \
     && pdfinfo "$impresso" > /dev/null 2>&1; then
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
# Each printed page against the report's pages, drawn at low resolution: it must match its own
# page (ink per small block, correlated) better than any other, and closely.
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
def gira(w, h, a, sentido):
    # A landscape page printed across a portrait sheet: turned back a quarter turn.
    out = bytearray(w * h)
    for y in range(h):
        for x in range(w):
            nx, ny = (h - 1 - y, x) if sentido else (y, w - 1 - x)
            out[ny * h + nx] = a[y * w + x]
    return h, w, bytes(out)
def blocos(w, h, a, lado=6):
    # Ink per block of 6x6 points: the printer path redraws the glyphs, so pixels differ a little.
    v = []
    for by in range(0, h - lado + 1, lado):
        for bx in range(0, w - lado + 1, lado):
            v.append(sum(1 for y in range(by, by + lado) for x in range(bx, bx + lado) if a[y*w+x] < 128))
    return v
def correl(p, q):
    n = len(p); mp = sum(p)/n; mq = sum(q)/n
    num = sum((x-mp)*(y-mq) for x, y in zip(p, q))
    den = (sum((x-mp)**2 for x in p) * sum((y-mq)**2 for y in q)) ** 0.5
    return num / den if den else 0.0
refs = sorted(glob.glob(os.path.join(saida, 'ref-*.pgm')), key=lambda s: int(s.rsplit('-',1)[1].split('.')[0]))
imps = sorted(glob.glob(os.path.join(saida, 'imp-*.pgm')), key=lambda s: int(s.rsplit('-',1)[1].split('.')[0]))
R = [blocos(*pgm(r)) for r in refs]
falhou = False
pior = 1.0
for k, i in enumerate(imps):
    wr, hr, _ = pgm(refs[k])
    wi, hi, b = pgm(i)
    cands = [(wi, hi, b)] if (wi, hi) == (wr, hr) else [gira(wi, hi, b, True), gira(wi, hi, b, False)]
    melhor = max((cands), key=lambda c: correl(R[k], blocos(*c)))
    B = blocos(*melhor)
    rs = [correl(Rj, B) for Rj in R]
    propria = rs[k]
    pior = min(pior, propria)
    outra = max(r for j, r in enumerate(rs) if j != k) if len(rs) > 1 else 0
    if propria < 0.85 or propria <= outra:
        print(f"FALHA: página impressa {k+1}: correlação {propria:.3f} com a sua, {outra:.3f} com outra")
        falhou = True
if falhou:
    sys.exit(1)
print(f"{len(imps)} página(s) impressas, cada uma igual à sua no relatório (correlação mínima {pior:.3f})")
PY
