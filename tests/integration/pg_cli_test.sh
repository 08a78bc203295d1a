#!/usr/bin/env bash
# The quillet program on a live PostgreSQL database: a private server (tests/pg_server.sh) with
# the fixture database, documented to CSV and HTML and compared with golden outputs; a template
# run on it; the schemas' diagrams in an HTML report; and the errors a user sees, which never show
# a password.
#
# Usage: pg_cli_test.sh QUILLET SOURCE_DIR
# QUILLET_REGENERATE_GOLDEN=1 writes the golden files instead of comparing (review the difference).
set -u

QUILLET=$1
SOURCE=$2
GOLDEN=$SOURCE/tests/integration/golden
FIXTURE=$SOURCE/tests/data/postgresql/fixture.sql

WORK=$(mktemp -d)
SERVER=$(mktemp -d /tmp/quillet-pg.XXXXXX)
trap '"$SOURCE/tests/pg_server.sh" stop "$SERVER"; rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config QUILLET_OPEN=none SOURCE_DATE_EPOCH=1700000000 TMPDIR=$WORK
unset PGPASSWORD PGUSER PGDATABASE PGHOST PGPORT PGSERVICE
mkdir -p "$HOME"

if ! "$SOURCE/tests/pg_server.sh" start "$SERVER" $$; then
  echo "FAIL: the PostgreSQL test server did not start" >&2
  exit 1
fi
psql_admin() { psql -X -q -v ON_ERROR_STOP=1 "postgresql://postgres@/$1?host=$SERVER" "${@:2}"; }
psql_admin postgres -c "CREATE DATABASE fixture" -c "CREATE ROLE reader LOGIN PASSWORD 'right-secret'" || exit 1
psql_admin fixture -f "$FIXTURE" >/dev/null || exit 1
DB="postgresql://postgres@/fixture?host=$SERVER"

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

CASE="model show lists both schemas with their fixed ids"
q model show "$DB"
expect_status 0
same_as_golden "$WORK/stdout" postgresql-fixture.model.txt

CASE="document to CSV matches the golden report, and Python's csv module reads it"
q document "$DB" --format text --out "$WORK/csv" --no-open
expect_status 0
csv=$(ls "$WORK/csv"/*.csv 2>/dev/null | head -n 1)
if [ -z "$csv" ]; then
  fail "no CSV written"
else
  same_as_golden "$csv" postgresql-fixture.csv
  python3 "$SOURCE/tests/csv_read_check.py" "$csv" 44 34 >/dev/null || fail "Python's csv module cannot read $csv"
fi

CASE="document to HTML matches the golden pages"
q document "$DB" --format html --out "$WORK/html" --no-open
expect_status 0
# Picture pages are compared without the areas' coordinates, which come from the layout.
mkdir -p "$WORK/picture-pages"
for page in "$WORK/html"/*.htm; do
  if grep -q "usemap" "$page"; then
    sed "s/coords='[^']*'/coords=''/" "$page" >"$WORK/picture-pages/$(basename "$page")"
    page="$WORK/picture-pages/$(basename "$page")"
  fi
  same_as_golden "$page" "postgresql-fixture-html/$(basename "$page")"
done
python3 "$SOURCE/tests/html_links_check.py" "$WORK/html" >/dev/null || fail "the site has broken links"

CASE="a template made from the database runs on it"
q template new --model "$DB" -o "$WORK/t.qlt"
expect_status 0
q run "$WORK/t.qlt" --model "$DB" --format text --out "$WORK/run" --no-open
expect_status 0
cmp -s "$csv" "$WORK/run/t.csv" || fail "the run's CSV differs from the documented one"

CASE="a template with each schema's diagram section writes picture pages with images and maps"
q template build "$SOURCE/tests/integration/data/postgresql-diagrams.json" --model "$DB" -o "$WORK/d.qlt"
expect_status 0
q run "$WORK/d.qlt" --model "$DB" --format html --out "$WORK/diagrams" --no-open
expect_status 0
# Each picture page: its image, then its areas (object and page) without their coordinates, which
# come from the layout.
for page in "$WORK/diagrams"/*section*.htm; do
  echo "$(basename "$page"):"
  grep -o "<IMG src='[^']*'" "$page"
  grep -o "<AREA.*alt='[^']*'" "$page"
done >"$WORK/diagram-pages.txt"
same_as_golden "$WORK/diagram-pages.txt" postgresql-fixture-diagrams.txt
for image in "$WORK/diagrams"/images/*; do
  [ "$(head -c 3 "$image" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "$image is not a JPEG image"
done
python3 "$SOURCE/tests/html_links_check.py" "$WORK/diagrams" >/dev/null || fail "the diagram site has broken links"

CASE="a wrong password: exit 2, the server named, the password nowhere"
q model show "postgresql://reader:wrong-pass-4711@/fixture?host=$SERVER"
expect_status 2
grep -qF "postgresql://reader@/fixture?host=$SERVER" "$WORK/stderr" || fail "the server is not named: $(cat "$WORK/stderr")"
grep -qF "password authentication failed" "$WORK/stderr" || fail "the reason is not given: $(cat "$WORK/stderr")"
grep -qF "wrong-pass-4711" "$WORK/stderr" "$WORK/stdout" && fail "the password is shown"

CASE="the right password from the environment"
PGPASSWORD=right-secret q model show "postgresql://reader@/fixture?host=$SERVER"
expect_status 0

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES check(s) failed" >&2
  exit 1
fi
echo "postgresql: all checks passed"
