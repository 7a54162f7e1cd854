#!/usr/bin/env bash
# The server route of the Windows build without an Oracle driver: "SERVER NAME" names an ODBC
# data source, here one that leads to the test PostgreSQL server (Wine's ODBC hands the calls to
# unixODBC and Debian's PostgreSQL ODBC driver). The session takes the statements of the server
# the data source says it is, and the pages are the Linux build's on the same server.
#   odbc.sh PASTA_WINDOWS LINUX_BIN PLANTA SAIDA
set -euo pipefail
pasta=$1 linux_bin=$2 saida=$4
# Wine's ODBC loads the unixODBC and PostgreSQL driver of the program's own architecture.
if [ "${KOLVA_WINDOWS_ARQ:-x86_64}" = i686 ]; then
  driver=/usr/lib/i386-linux-gnu/odbc/psqlodbcw.so
else
  driver=/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so
fi
if [ -z "${KOLVA_PG_PORT:-}" ] || [ ! -x "$linux_bin/kolva-relatorio" ] || [ ! -f "$driver" ]; then
  echo "Sem o PostgreSQL dos testes, a construção Linux ou o driver ODBC do PostgreSQL: pulado."
  exit 77
fi
wine=${KOLVA_WINE:-/usr/lib/wine/wine64}
rm -rf "$saida"; mkdir -p "$saida"
senha=$(cat "$KOLVA_PG_APP_PASSWORD_FILE")
# The data source, in this test's own folder (unixODBC reads ODBCSYSINI and ODBCINI).
cat > "$saida/odbcinst.ini" <<INI
[PostgreSQL Unicode]
Driver=$driver
INI
cat > "$saida/odbc.ini" <<INI
[KOLVAPRD]
Driver=PostgreSQL Unicode
Servername=$KOLVA_PG_HOST
Port=$KOLVA_PG_PORT
Database=$KOLVA_PG_DATABASE
INI
export ODBCSYSINI=$saida ODBCINI=$saida/odbc.ini
umask 077
printf 'SERVER NAME=KOLVAPRD\r\nUSER NAME=%s\r\nPASSWORD=%s\r\nDEFAULT COMPANY=1\r\n' "$KOLVA_PG_APP_USER" "$senha" > "$saida/conexao-odbc.txt"
printf 'SERVER NAME=postgresql://%s:%s/%s\nUSER NAME=%s\nPASSWORD=%s\nDEFAULT COMPANY=1\n' \
  "$KOLVA_PG_HOST" "$KOLVA_PG_PORT" "$KOLVA_PG_DATABASE" "$KOLVA_PG_APP_USER" "$senha" > "$saida/conexao-pg.txt"

# shellcheck source=comum.sh
. "$(dirname "${BASH_SOURCE[0]}")/comum.sh"

falhou=0
for caso in "r10 --linha 1 --data 10/11/2026" "r08 --linha 1 --data 10/11/2026"; do
  read -r -a args <<< "$caso"
  nome=${args[0]}
  QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$linux_bin/kolva-relatorio" "${args[@]}" \
    --conexao "$saida/conexao-pg.txt" --pdf "$saida/$nome-linux.pdf" > /dev/null
  if ! "$wine" "$pasta/kolva-relatorio.exe" "${args[@]}" --conexao "Z:$saida/conexao-odbc.txt" \
       --pdf "Z:$saida/$nome-odbc.pdf" --manifesto "Z:$saida/$nome-odbc.json" > "$saida/$nome.out" 2>&1; then
    echo "FALHA: kolva-relatorio.exe $caso por ODBC:"; cat "$saida/$nome.out"; falhou=1; continue
  fi
  if ! grep -q '"banco": *"postgresql"' "$saida/$nome-odbc.json"; then
    echo "FALHA: $caso: a sessão ODBC não tomou o PostgreSQL:"; cat "$saida/$nome-odbc.json"; falhou=1; continue
  fi
  texto "$saida/$nome-linux.pdf" > "$saida/$nome-linux.txt"
  texto "$saida/$nome-odbc.pdf" > "$saida/$nome-odbc.txt"
  if ! diff -u "$saida/$nome-linux.txt" "$saida/$nome-odbc.txt" > "$saida/$nome.diff"; then
    echo "FALHA: $caso: o texto por ODBC difere do Linux no PostgreSQL"; head -30 "$saida/$nome.diff"; falhou=1
  else
    echo "igual por ODBC: $caso: $(pdfinfo "$saida/$nome-odbc.pdf" | awk '/^Pages:/ {print $2}') página(s), banco postgresql"
  fi
done
exit $falhou
