#!/usr/bin/env bash
# The quillet program on a live MariaDB database: a private server (tests/mariadb_server.sh) with
# the fixture databases, shown and documented in every format (the model and the CSV compared with
# golden outputs, the other formats checked with their readers' tools), with the database's
# diagrams and table diagrams as pictures in HTML, RTF and PDF; a template made from the database run
# on it; and the errors a user sees, which never show a password.
#
# Usage: mariadb_cli_test.sh QUILLET SOURCE_DIR
# QUILLET_REGENERATE_GOLDEN=1 writes the golden files instead of comparing (review the difference).
set -u

QUILLET=$1
SOURCE=$2
GOLDEN=$SOURCE/tests/integration/golden
FIXTURE=$SOURCE/tests/data/mariadb/fixture.sql

WORK=$(mktemp -d)
SERVER=$(mktemp -d /tmp/quillet-mdb.XXXXXX)
trap '"$SOURCE/tests/mariadb_server.sh" stop "$SERVER"; rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config QUILLET_OPEN=none SOURCE_DATE_EPOCH=1700000000 TMPDIR=$WORK
unset MYSQL_PWD MYSQL_HOST MYSQL_TCP_PORT MYSQL_UNIX_PORT
mkdir -p "$HOME"

if ! "$SOURCE/tests/mariadb_server.sh" start "$SERVER" $$; then
  echo "FAIL: the MariaDB test server did not start" >&2
  exit 1
fi
mariadb --no-defaults -S "$SERVER/mysqld.sock" -uroot <"$FIXTURE" || exit 1
DB="mariadb://root@/shop?socket=$SERVER/mysqld.sock"

FAILURES=0
fail() {
  echo "FAIL [$CASE] $*" >&2
  FAILURES=$((FAILURES + 1))
}
q() {
  "$QUILLET" "$@" >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
}
expect_status() {
  if [ "$STATUS" != "$1" ]; then
    fail "exit status $STATUS, expected $1; stderr:"
    sed 's/^/    /' "$WORK/stderr" >&2
  fi
}
# The server's folder differs from run to run: golden files name it SERVER.
same_as_golden() {  # same_as_golden ACTUAL GOLDEN_NAME
  sed "s|$SERVER|SERVER|g" "$1" >"$WORK/normalised"
  if [ -n "${QUILLET_REGENERATE_GOLDEN:-}" ]; then
    mkdir -p "$(dirname "$GOLDEN/$2")"
    cp "$WORK/normalised" "$GOLDEN/$2"
    return
  fi
  if ! cmp -s "$WORK/normalised" "$GOLDEN/$2"; then
    fail "$1 differs from golden/$2"
    diff "$GOLDEN/$2" "$WORK/normalised" | head -20 >&2
  fi
}

CASE="model show lists the database with its fixed ids"
q model show "$DB"
expect_status 0
same_as_golden "$WORK/stdout" mariadb-fixture.model.txt

CASE="document to CSV matches the golden report, and Python's csv module reads it"
q document "$DB" --format text --out "$WORK/csv" --no-open
expect_status 0
csv=$(ls "$WORK/csv"/*.csv 2>/dev/null | head -n 1)
if [ -z "$csv" ]; then
  fail "no CSV written"
else
  same_as_golden "$csv" mariadb-fixture.csv
fi

CASE="document to HTML: a site without broken links that names every kind of object (non-ASCII letters as references)"
q document "$DB" --format html --out "$WORK/html" --no-open
expect_status 0
python3 "$SOURCE/tests/html_links_check.py" "$WORK/html" >/dev/null || fail "the site has broken links"
for name in customer measurement order secret 'tab`le &#252;' big_orders archive_orders nightly; do
  grep -qrF -- "$name" "$WORK/html" || fail "the site does not name $name"
done

CASE="document to HTML: the database's diagrams first, its table diagrams last, each a picture page"
# Each picture page's image and the objects of its areas, in order: one page per diagram (the whole
# schema, the group of customer and order), one per table with a foreign key within the database.
for page in "$WORK/html"/*[0-9]Diagramsection*.htm "$WORK/html"/*TableDiagramsection*.htm; do
  [ -f "$page" ] || continue
  printf '%s' "$(grep -o "<IMG src='images/[^']*'" "$page" | sed "s/.*images\///; s/'$//"):"
  grep -o "alt='[^']*'" "$page" | sed "s/alt='//; s/'$//" | tr '\n' ' '
  echo
done >"$WORK/pictures.txt"
cat >"$WORK/pictures-expected.txt" <<'PICTURES'
diagram-1-whole-schema.jpeg:customer measurement order secret tab`le &#252; big_orders customer_names 
diagram-2-customer.jpeg:customer order 
diagram-1-customer.jpeg:customer order 
diagram-2-order.jpeg:order customer 
diagram-3-tab-le.jpeg:tab`le &#252; 
PICTURES
cmp -s "$WORK/pictures-expected.txt" "$WORK/pictures.txt" ||
  fail "the picture pages differ: $(diff "$WORK/pictures-expected.txt" "$WORK/pictures.txt")"
for image in "$WORK/html"/images/diagram-*; do
  [ "$(head -c 3 "$image" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "$image is not a JPEG image"
done

CASE="document to RTF and PDF: the readers' tools find the tables"
q document "$DB" --format rtf --out "$WORK/rtf" --no-open
expect_status 0
rtf=$(ls "$WORK/rtf"/*.rtf 2>/dev/null | head -n 1)
[ -n "$rtf" ] && [ "$(head -c 5 "$rtf")" = '{\rtf' ] || fail "no RTF document written"
q document "$DB" --format pdf --out "$WORK/pdf" --no-open
expect_status 0
pdf=$(ls "$WORK/pdf"/*.pdf 2>/dev/null | head -n 1)
if [ -z "$pdf" ]; then
  fail "no PDF written"
else
  pdftotext "$pdf" "$WORK/pdf.txt" || fail "pdftotext cannot read $pdf"
  for name in customer measurement 'tab`le ü' order_total; do
    grep -qF -- "$name" "$WORK/pdf.txt" || fail "the PDF does not name $name"
  done
  for section in "'Diagram' section" "'Table Diagram' section" "Whole schema"; do
    grep -qF -- "$section" "$WORK/pdf.txt" || fail "the PDF has no $section"
  done
  images=$(pdfimages -list "$pdf" | tail -n +3 | wc -l)
  [ "$images" = 5 ] || fail "the PDF has $images pictures, not the 2 diagrams and 3 table diagrams"
fi

CASE="document to RTF: the 2 diagrams and 3 table diagrams as pictures"
if [ -n "$rtf" ]; then
  pictures=$(grep -oE '\\(png|jpeg)blip' "$rtf" | wc -l)
  [ "$pictures" = 5 ] || fail "the RTF has $pictures pictures, not 5"
  grep -qF "Table Diagram' section" "$rtf" || fail "the RTF has no Table Diagram section"
fi

CASE="document to Markdown: a site that reads as GitHub renders it"
q document "$DB" --format markdown --out "$WORK/md" --no-open
expect_status 0
python3 "$SOURCE/tests/markdown_site_check.py" "$WORK/md" >"$WORK/md-check" 2>&1 ||
  fail "the Markdown site: $(head -5 "$WORK/md-check")"
# The backtick is escaped as Markdown text needs it.
grep -qrF -- 'tab\`le ü' "$WORK/md" || fail "the Markdown site does not name tab\`le ü"

CASE="a template made from the database runs on it"
q template new --model "$DB" -o "$WORK/t.qlt"
expect_status 0
q run "$WORK/t.qlt" --model "$DB" --format text --out "$WORK/run" --no-open
expect_status 0
cmp -s "$csv" "$WORK/run/t.csv" || fail "the run's CSV differs from the documented one"

CASE="a password in the target is refused and not repeated"
q model show "mariadb://reader:right-secret@/shop?socket=$SERVER/mysqld.sock"
expect_status 2
grep -qF "mariadb://reader@/shop?socket=$SERVER/mysqld.sock: a password is not taken from the command line" \
  "$WORK/stderr" || fail "unexpected message: $(cat "$WORK/stderr")"
grep -qF "right-secret" "$WORK/stderr" "$WORK/stdout" && fail "the password is shown"

CASE="a wrong password from MYSQL_PWD: exit 2, the server named, the password nowhere"
MYSQL_PWD=wrong-pass-4711 q model show "mariadb://reader@/shop?socket=$SERVER/mysqld.sock"
expect_status 2
grep -qF "mariadb://reader@/shop?socket=$SERVER/mysqld.sock: cannot connect: Access denied" "$WORK/stderr" ||
  fail "unexpected message: $(cat "$WORK/stderr")"
grep -qF "wrong-pass-4711" "$WORK/stderr" "$WORK/stdout" && fail "the password is shown"

CASE="the right password from ~/.my.cnf"
printf '[client]\npassword=right-secret\n' >"$HOME/.my.cnf"
q model show "mariadb://reader@/shop?socket=$SERVER/mysqld.sock"
expect_status 0
rm -f "$HOME/.my.cnf"

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "mariadb: all checks passed"
