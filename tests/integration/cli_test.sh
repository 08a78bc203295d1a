#!/usr/bin/env bash
# Drives the built quillet program as a user does and checks what it writes and how it exits.
#
# Usage: cli_test.sh QUILLET SOURCE_DIR GROUP
#   GROUP  run | template | usage | demo | document | kvx | hostile | robust
#
# Every case runs in a fresh temporary folder with its own HOME and settings folder, opening
# turned off and a fixed clock. A failing case prints its name and what differed; the script
# exits 1 when any case failed.
#
# After an intended change of the output, QUILLET_REGENERATE_GOLDEN=1 makes the cases that compare
# with a file of golden/ write that file instead; review the difference before keeping it.
set -u

QUILLET=$1
SOURCE=$2
GROUP=$3
HERE=$SOURCE/tests/integration
DATA=$HERE/data
GOLDEN=$HERE/golden

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK/home XDG_CONFIG_HOME=$WORK/config QUILLET_OPEN=none SOURCE_DATE_EPOCH=1700000000
mkdir -p "$HOME"

FAILURES=0
fail() {
  echo "FAIL [$CASE] $*" >&2
  FAILURES=$((FAILURES + 1))
}

# q ARGS...: runs quillet; its exit status in $STATUS, its output in $WORK/stdout and $WORK/stderr.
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

expect_in() {  # expect_in FILE TEXT
  grep -qF -- "$2" "$1" || fail "$(basename "$1") does not contain: $2"
}

same_file() {  # same_file ACTUAL EXPECTED
  if [ -n "${QUILLET_REGENERATE_GOLDEN:-}" ] && [ "$(dirname "$2")" = "$GOLDEN" ]; then
    cp "$1" "$2"
    return
  fi
  if ! cmp -s "$1" "$2"; then
    fail "$1 differs from $2"
    diff <(od -c "$2") <(od -c "$1") | head -20 >&2
  fi
}

# The shop template of the data folder, built into $WORK/t/shop-columns.qlt.
build_shop() {
  mkdir -p "$WORK/t"
  q template build "$DATA/shop-columns.json" -o "$WORK/t/shop-columns.qlt"
  [ "$STATUS" = 0 ] || { fail "building the shop template failed"; cat "$WORK/stderr" >&2; }
}

group_run() {
  CASE="run writes the golden CSV"
  build_shop
  q run "$WORK/t/shop-columns.qlt" --model "$DATA/shop.sql" --out "$WORK/out" --no-open
  expect_status 0
  expect_in "$WORK/stdout" "report written to $WORK/out/shop-columns.csv"
  same_file "$WORK/out/shop-columns.csv" "$GOLDEN/shop-columns.csv"
  if command -v python3 >/dev/null; then
    python3 "$SOURCE/tests/csv_read_check.py" "$WORK/out/shop-columns.csv" 44 34 >/dev/null ||
      fail "Python's csv module cannot read the report"
  fi

  CASE="the report is handed to the viewer only where there is a display"
  # A stand-in xdg-open records what it was given. Without a display the run does not start it;
  # with one it gets the report. The run without a display goes first: had it started the
  # stand-in, its line would be there by the time the second run has finished.
  mkdir -p "$WORK/bin"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$WORK/opened" >"$WORK/bin/xdg-open"
  chmod +x "$WORK/bin/xdg-open"
  local display
  for display in "" ":99"; do
    env -u QUILLET_OPEN -u WAYLAND_DISPLAY DISPLAY="$display" PATH="$WORK/bin:$PATH" \
      "$QUILLET" run "$WORK/t/shop-columns.qlt" --model "$DATA/shop.sql" --out "$WORK/open$display" \
      >"$WORK/stdout" 2>"$WORK/stderr"
    STATUS=$?
    expect_status 0
  done
  for _ in $(seq 100); do [ -s "$WORK/opened" ] && break; sleep 0.1; done
  [ "$(cat "$WORK/opened" 2>/dev/null)" = "$WORK/open:99/shop-columns.csv" ] ||
    fail "the viewer was given: $(cat "$WORK/opened" 2>/dev/null), expected only $WORK/open:99/shop-columns.csv"

  CASE="run without --out writes into the template's own output folder"
  q run "$WORK/t/shop-columns.qlt" -m "$DATA/shop.sql"
  expect_status 0
  expect_in "$WORK/stdout" "report written to $WORK/t/shop-columns/shop-columns.csv"
  same_file "$WORK/t/shop-columns/shop-columns.csv" "$GOLDEN/shop-columns.csv"

  CASE="--format overrides the template's output type"
  sed 's/"output": "text"/"output": "html"/' "$DATA/shop-columns.json" >"$WORK/t/shop-html.json"
  q template build "$WORK/t/shop-html.json" --model "$DATA/shop.sql" -o "$WORK/t/shop-columns-html.qlt"
  expect_status 0
  q run "$WORK/t/shop-columns-html.qlt" --model "$DATA/shop.sql" --out "$WORK/html" --format text
  expect_status 0
  same_file "$WORK/html/shop-columns-html.csv" "$GOLDEN/shop-columns.csv"

  # The files TEXT writes name it too: on the command line and as a template's output.
  for word in csv txt; do
    CASE="--format $word is the TEXT type"
    q run "$WORK/t/shop-columns-html.qlt" --model "$DATA/shop.sql" --out "$WORK/$word" --format "$word"
    expect_status 0
    same_file "$WORK/$word/shop-columns-html.csv" "$GOLDEN/shop-columns.csv"
    CASE="\"output\": \"$word\" is the TEXT type"
    sed "s/\"output\": \"text\"/\"output\": \"$word\"/" "$DATA/shop-columns.json" >"$WORK/t/shop-$word.json"
    q template build "$WORK/t/shop-$word.json" --model "$DATA/shop.sql" -o "$WORK/t/shop-$word.qlt"
    expect_status 0
    q template dump "$WORK/t/shop-$word.qlt"
    expect_in "$WORK/stdout" '"output": "text"'
  done

  # Every output type of the template runs and writes the report's main file.
  for format in html rtf pdf; do
    CASE="run --format $format"
    q run "$WORK/t/shop-columns.qlt" --model "$DATA/shop.sql" --out "$WORK/$format" --format "$format"
    ext=$format
    [ "$format" = html ] && ext=htm
    expect_status 0
    expect_in "$WORK/stdout" "report written to $WORK/$format/shop-columns.$ext"
    [ -f "$WORK/$format/shop-columns.$ext" ] || fail "no shop-columns.$ext"
  done

  CASE="a damaged template fails the run with Quillet's message"
  head -c 200 "$WORK/t/shop-columns.qlt" >"$WORK/t/damaged.qlt"
  q run "$WORK/t/damaged.qlt" --model "$DATA/shop.sql" --out "$WORK/damaged"
  expect_status 1
  expect_in "$WORK/stderr" "Serialization Error! Template Document not opened."
  [ ! -e "$WORK/damaged/damaged.csv" ] || fail "a report was written for a damaged template"
}

group_template() {
  CASE="dump of an unusual template matches the golden JSON, and building the dump gives the same bytes"
  mkdir -p "$WORK/t"
  q template build "$DATA/awkward.json" -o "$WORK/t/awkward.qlt"
  expect_status 0
  q template dump "$WORK/t/awkward.qlt"
  expect_status 0
  same_file "$WORK/stdout" "$GOLDEN/awkward.dump.json"
  q template build "$GOLDEN/awkward.dump.json" -o "$WORK/t/again.qlt"
  expect_status 0
  same_file "$WORK/t/again.qlt" "$WORK/t/awkward.qlt"

  # Templates written elsewhere: the library's own fixture and one built from names in a model.
  build_shop
  for qlt in "$SOURCE/tests/data/text_report.qlt" "$WORK/t/shop-columns.qlt"; do
    CASE="dump and build of $(basename "$qlt") give the same bytes"
    q template dump "$qlt" -o "$WORK/t/dumped.json"
    expect_status 0
    q template build "$WORK/t/dumped.json" -o "$WORK/t/rebuilt.qlt"
    expect_status 0
    same_file "$WORK/t/rebuilt.qlt" "$qlt"
  done

  CASE="fields left out take the factory preferences"
  cat >"$WORK/t/minimal.json" <<'EOF'
{"document": {"output": "text"}, "sections": [{"objectType": "Table", "properties": ["Name", ["Columns", "Name"]]}]}
EOF
  q template build "$WORK/t/minimal.json" --model "$DATA/shop.sql" -o "$WORK/t/minimal.qlt"
  expect_status 0
  q template dump "$WORK/t/minimal.qlt"
  expect_status 0
  if command -v python3 >/dev/null; then
    python3 - "$WORK/stdout" <<'EOF' || fail "the defaults of the minimal template are not the preferences' values"
import json, sys
t = json.load(open(sys.argv[1]))
d, s = t["document"], t["sections"][0]
root = s["tree"]
columns = root["children"][1]
checks = [
    (d["title"], "Document minimal"), (d["definition"], "Document minimal"), (d["headerColor"], "#800000"),
    (d["textExport"]["delimiter"], "comma"), (d["pageSize"], "A4"), (d["tableOfContents"], True),
    (s["id"], 10), (s["name"], "Table"), (s["background"], "#FFFFAA"), (s["layout"], "tabular"),
    (s["font"]["height"], 13), (root["format"]["background"], "#FF9D9D"),
    (columns["id"], 110), (columns["selected"], True), (columns["format"]["name"], "Columns"),
    (columns["children"][0]["format"]["align"], "default"),
    (columns["children"][0]["format"]["headerBackground"], "#64B1FF"),
]
bad = [(got, want) for got, want in checks if got != want]
for got, want in bad:
    print(f"    got {got!r}, expected {want!r}", file=sys.stderr)
sys.exit(1 if bad else 0)
EOF
  fi

  # Mistakes in the JSON form: exit 2 and a message that says where.
  while IFS='|' read -r json where; do
    CASE="build refuses $json"
    printf '%s\n' "$json" >"$WORK/t/bad.json"
    q template build "$WORK/t/bad.json" --model "$DATA/shop.sql" -o "$WORK/t/bad.qlt"
    expect_status 2
    expect_in "$WORK/stderr" "$where"
    [ ! -e "$WORK/t/bad.qlt" ] || fail "a template was written"
  done <<'EOF'
{"document": {"output": "text"}, "sections": [{"objectType": "Tabel", "properties": ["Name"]}]}|sections[0].objectType: the model has no object type named "Tabel"
{"document": {"output": "text"}, "sections": [{"objectType": "Table", "properties": [["Columns", "Nmae"]]}]}|sections[0].properties[0]: no property "Nmae" under "Columns"
{"document": {"output": "text"}, "sections": [{"objectType": "Table", "properties": ["Columns"]}]}|"Columns" is a nested property
{"document": {"output": "text"}, "sections": [{"objectType": "Table"}]}|sections[0]: a section lists its "properties"
{"document": {"output": "docx"}}|document.output: expected one of html, rtf, text, csv, txt, pdf, markdown, md
{"document": {"titel": "x"}}|document.titel: unknown key
{"document": {"titleColor": "red"}}|document.titleColor: expected a colour
{"document": {"titleFont": {"weight": "bold"}}}|document.titleFont.weight: expected a whole number
{"document": {}, "sections": [{"id": 99, "name": "X", "tree": {"id": 99, "name": "X", "children": [{"property": "Name"}]}}]}|sections[0].tree.children[0].property: its parent is not a property of the model
{"document": {
|not valid JSON
EOF

  CASE="build without a model refuses names"
  printf '%s\n' '{"document": {}, "sections": [{"objectType": "Table", "properties": ["Name"]}]}' >"$WORK/t/nomodel.json"
  q template build "$WORK/t/nomodel.json" -o "$WORK/t/nomodel.qlt"
  expect_status 2
  expect_in "$WORK/stderr" "naming object types needs a model"

  # Depth: the JSON form holds query trees of 200 levels and text nested 512 deep. Deeper input is
  # refused in both directions with where it is, without a crash and in linear memory.
  local deep="$HERE/deep_template.py"
  CASE="a tree of 200 levels is built, dumped and built again to the same bytes"
  python3 "$deep" json 200 >"$WORK/t/d200.json"
  q template build "$WORK/t/d200.json" -o "$WORK/t/d200.qlt"
  expect_status 0
  q template dump "$WORK/t/d200.qlt" -o "$WORK/t/d200.dump.json"
  expect_status 0
  q template build "$WORK/t/d200.dump.json" -o "$WORK/t/d200.again.qlt"
  expect_status 0
  same_file "$WORK/t/d200.again.qlt" "$WORK/t/d200.qlt"

  python3 "$deep" json 201 >"$WORK/t/d201.json"
  python3 "$deep" json 50000 >"$WORK/t/d50000.json"
  python3 -c 'print("{\"comment\": " + "[" * 100000 + "]" * 100000 + ", \"document\": null}")' >"$WORK/t/arrays.json"
  python3 -c 'import json; print(json.dumps({"document": {}, "sections": [
    {"objectType": "Table", "properties": [["Columns"] * 200]}]}))' >"$WORK/t/path.json"
  # file | text expected on stderr
  while IFS='|' read -r file text; do
    CASE="build refuses $file"
    q template build "$WORK/t/$file" --model "$DATA/shop.sql" -o "$WORK/t/refused.qlt"
    expect_status 2
    expect_in "$WORK/stderr" "$text"
    [ ! -e "$WORK/t/refused.qlt" ] || fail "a template was written"
  done <<'EOF'
d201.json|(387 more steps)...children[0].children[0].children[0].children[0]: the JSON form holds query trees of at most 200 levels
d50000.json|objects and lists nested more than 512 levels deep
arrays.json|objects and lists nested more than 512 levels deep
path.json|sections[0].properties[0]: the JSON form holds query trees of at most 200 levels
EOF

  CASE="dump refuses a template file whose tree has 50,000 levels"
  python3 "$deep" json 3 >"$WORK/t/d3.json"
  q template build "$WORK/t/d3.json" -o "$WORK/t/d3.qlt"
  expect_status 0
  python3 "$deep" qlt 50000 "$WORK/t/d3.qlt" "$WORK/t/d50000.qlt"
  q template dump "$WORK/t/d50000.qlt" -o "$WORK/t/d50000.dump.json"
  expect_status 2
  expect_in "$WORK/stderr" "sections[0].tree: the query tree has more than 200 levels"
  [ ! -e "$WORK/t/d50000.dump.json" ] || fail "a JSON file was written"

  # Writing: never over an input, whole or not at all, every failure with its reason and exit 1.
  cp "$WORK/t/shop-columns.qlt" "$WORK/t/kept.qlt"
  ln -sf shop-columns.qlt "$WORK/t/link.qlt"
  for out in "$WORK/t/shop-columns.qlt" "$WORK/t/../t/shop-columns.qlt" "$WORK/t/link.qlt"; do
    CASE="dump -o $out (the template itself) is refused"
    q template dump "$WORK/t/shop-columns.qlt" -o "$out"
    expect_status 2
    expect_in "$WORK/stderr" "it is the template being dumped"
    same_file "$WORK/t/shop-columns.qlt" "$WORK/t/kept.qlt"
  done
  CASE="build -o onto its own input is refused"
  cp "$DATA/shop-columns.json" "$WORK/t/form.qlt"
  q template build "$WORK/t/form.qlt" --model "$DATA/shop.sql" -o "$WORK/t/form.qlt"
  expect_status 2
  expect_in "$WORK/stderr" "it is the JSON form being built"
  cmp -s "$WORK/t/form.qlt" "$DATA/shop-columns.json" || fail "the JSON form was overwritten"

  CASE="a dump that cannot be written whole fails with exit 1 and keeps the old file"
  printf 'old\n' >"$WORK/t/old.json"
  (ulimit -f 1 && trap '' XFSZ && exec "$QUILLET" template dump "$WORK/t/shop-columns.qlt" -o "$WORK/t/old.json") \
    >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  expect_status 1
  expect_in "$WORK/stderr" "cannot write $WORK/t/old.json: File too large"
  [ "$(cat "$WORK/t/old.json")" = old ] || fail "the old JSON file was changed"
  [ -z "$(find "$WORK/t" -name '.old.json.*')" ] || fail "a temporary file was left"
  CASE="a dump to a full standard output fails with exit 1"
  "$QUILLET" template dump "$WORK/t/shop-columns.qlt" >/dev/full 2>"$WORK/stderr"
  STATUS=$?
  expect_status 1
  expect_in "$WORK/stderr" "cannot write to standard output: No space left on device"
}

group_usage() {
  build_shop
  head -c 200 "$WORK/t/shop-columns.qlt" >"$WORK/t/damaged.qlt"
  printf 'this is not a database\n' >"$WORK/t/not-a-database.txt"
  printf 'SQLite format 3\0then nothing a database holds' >"$WORK/t/broken.db"
  # Inputs that are no template: a folder, a FIFO, a device, a file of another kind, random bytes.
  mkdir -p "$WORK/t/folder.qlt" "$WORK/t/folder.kvx"
  mkfifo "$WORK/t/fifo.qlt"
  printf 'root:x:0:0:root:/root:/bin/bash\n' >"$WORK/t/passwd"
  printf 'not a template at all' >"$WORK/t/random.qlt"
  local qlt=$WORK/t/shop-columns.qlt model=$DATA/shop.sql
  # expected status | arguments (split on blanks) | text expected on stderr
  while IFS='|' read -r want args text; do
    CASE="quillet $args"
    # shellcheck disable=SC2086
    q $args
    expect_status "$want"
    [ -z "$text" ] || expect_in "$WORK/stderr" "$text"
  done <<EOF
2||Usage: quillet COMMAND
2|frobnicate|unknown command 'frobnicate'
2|run $qlt --model $model --bogus|unknown option '--bogus'
2|run $qlt --model|option '--model' needs a value
2|run $qlt|missing --model MODEL
2|run --model $model|missing TEMPLATE
2|run $qlt $qlt --model $model|unexpected argument
2|run $qlt --model $model --format docx|unknown format 'docx'
2|run $qlt --no-open=yes --model $model|takes no value
2|run $WORK/t/missing.qlt --model $model|no such file
2|run $qlt --model $WORK/t/missing.sql|no such file
2|run $qlt --model $WORK/t/not-a-database.txt|syntax error
2|run $qlt --model $WORK/t/broken.db|not a SQLite database
1|run $WORK/t/damaged.qlt --model $model|Template Document not opened
1|template dump $WORK/t/damaged.qlt|Template Document not opened
2|template dump $WORK/t/missing.qlt|no such file
2|run $WORK/t/folder.qlt --model $model|template $WORK/t/folder.qlt: cannot be read: Is a directory
2|run $WORK/t/folder.kvx --model $model|template $WORK/t/folder.kvx: cannot be read: Is a directory
2|run $WORK/t/fifo.qlt --model $model|template $WORK/t/fifo.qlt: cannot be read: it is a FIFO (named pipe), not a regular file
2|run /dev/null --model $model|template /dev/null: cannot be read: it is a device, not a regular file
2|template dump $WORK/t/fifo.qlt|template $WORK/t/fifo.qlt: cannot be read: it is a FIFO
2|run $WORK/t/passwd --model $model|$WORK/t/passwd: neither a template (.qlt) nor a report the host converts (.kvx)
1|run $WORK/t/random.qlt --model $model|$WORK/t/random.qlt: file version 28526, this program reads up to 6
2|template frob|unknown subcommand 'frob'
2|template build $DATA/shop-columns.json -o $WORK/t/x.tpl|ends in .qlt
2|model show $WORK/t/not-a-database.txt|syntax error
2|demo --examples $WORK/t|has no templates folder
EOF

  CASE="an unreadable template is named with the reason on one line"
  if [ "$(id -u)" != 0 ]; then
    cp "$qlt" "$WORK/t/locked.qlt"
    chmod 000 "$WORK/t/locked.qlt"
    q run "$WORK/t/locked.qlt" --model "$model"
    expect_status 2
    expect_in "$WORK/stderr" "template $WORK/t/locked.qlt: cannot be read: Permission denied"
  fi

  for args in "--help" "run --help" "template --help" "template dump --help" "template build --help" \
    "model --help" "model show --help" "demo --help"; do
    CASE="quillet $args"
    # shellcheck disable=SC2086
    q $args
    expect_status 0
    expect_in "$WORK/stdout" "Usage: quillet"
  done
  CASE="quillet --version"
  q --version
  expect_status 0
  grep -qE '^quillet [0-9]+\.[0-9]+' "$WORK/stdout" || fail "no version printed"

  CASE="browse without the desktop object says how to get it"
  mkdir -p "$WORK/lonely"
  cp "$QUILLET" "$WORK/lonely/quillet"
  DISPLAY=:nowhere "$WORK/lonely/quillet" browse --model "$model" >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  expect_status 2
  expect_in "$WORK/stderr" "Quillet's windows are not installed ($WORK/lonely/libquillet-wx.so: no such file)"
  expect_in "$WORK/stderr" "scripts/install-deps desktop"

  CASE="model show prints types, property trees, object and picture counts"
  q model show "$model"
  expect_status 0
  expect_in "$WORK/stdout" "category Schema (id 1)"
  expect_in "$WORK/stdout" "object type Table (id 10): 2 objects"
  expect_in "$WORK/stdout" "    Columns (id 110) nested"
  expect_in "$WORK/stdout" "      Declared Type (id 113) property, text"
  expect_in "$WORK/stdout" "object type View (id 20): 1 object"
  # A picture type has no objects: its sections draw one picture per diagram.
  expect_in "$WORK/stdout" "object type Diagram (id 50), picture: 2 pictures"
}

group_demo() {
  CASE="demo builds and runs every example"
  (cd "$WORK" && "$QUILLET" demo --examples "$SOURCE/examples" --out "$WORK/out" >"$WORK/stdout" 2>"$WORK/stderr")
  STATUS=$?
  expect_status 0
  local n=0
  for json in "$SOURCE"/examples/templates/*.json; do
    name=$(basename "$json" .json)
    [ -f "$WORK/out/$name/$name.qlt" ] || fail "no template was built for $name"
    grep -q '"output": "text"' "$json" && n=$((n + 1))
    # Every template has its report, or the demo says that its output type is not built yet.
    local report=
    for ext in csv txt htm rtf pdf; do [ -f "$WORK/out/$name/$name.$ext" ] && report=$ext; done
    # A Markdown site opens at its README.md.
    [ -f "$WORK/out/$name/README.md" ] && report=md
    [ -n "$report" ] || grep -q "^$name: .* output is not built yet" "$WORK/stdout" ||
      fail "neither a report nor a word about $name"
  done
  [ "$n" -ge 2 ] || fail "the examples hold fewer than two TEXT templates"
}

# The default template: `template new` writes it, `document` runs it; both make it in one place.
group_document() {
  local schema=$SOURCE/examples/sample-schema.sql tramways=$SOURCE/examples/models/ribera-tramways.json
  local awkward=$DATA/default-template.json
  mkdir -p "$WORK/t" "$WORK/tmp"
  # document builds its template in a temporary folder of its own and removes it after the run.
  export TMPDIR=$WORK/tmp

  for model in "$schema" "$tramways" "$awkward"; do
    name=$(basename "${model%.*}")
    CASE="the default template of $name: the scaffold builds into the template itself (golden dump)"
    q template new --model "$model" -o "$WORK/t/$name.json"
    expect_status 0
    # The scaffold names its model relative to itself.
    q template build "$WORK/t/$name.json" -o "$WORK/t/$name.scaffold.qlt"
    expect_status 0
    q template new --model "$model" -o "$WORK/t/$name.qlt"
    expect_status 0
    same_file "$WORK/t/$name.scaffold.qlt" "$WORK/t/$name.qlt"
    [ "$model" = "$awkward" ] && continue
    q template dump "$WORK/t/$name.qlt"
    expect_status 0
    same_file "$WORK/stdout" "$GOLDEN/$name.default.json"
  done
  # Names that repeat (given by id), exclusive siblings, empty nested collections, types without
  # objects, without plain properties, pictures and types without a category, as a user sees them.
  CASE="the scaffold of an awkward model"
  (cd "$DATA" && "$QUILLET" template new --model default-template.json) >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  expect_status 0
  same_file "$WORK/stdout" "$GOLDEN/default-template.scaffold.json"

  # The case table of what the default template keeps (data/default-filled.json): a property one
  # object fills is kept, one no object fills (null, an empty text) is left out, a false boolean
  # is a value; a collection empty for some objects is kept, one empty for all is left out with
  # everything below it, at any depth; of exclusive siblings the filled one is listed; long
  # texts come last; a type whose objects fill nothing gets no section. The rest is "leftOut",
  # which build does not read.
  CASE="the scaffold lists what the objects fill and names the rest under leftOut"
  (cd "$DATA" && "$QUILLET" template new --model default-filled.json) >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  expect_status 0
  same_file "$WORK/stdout" "$GOLDEN/default-filled.scaffold.json"
  cp "$WORK/stdout" "$WORK/t/default-filled.json"
  q template build "$WORK/t/default-filled.json" --model "$DATA/default-filled.json" -o "$WORK/t/filled.qlt"
  expect_status 0

  CASE="document writes the HTML site that running the scaffold writes"
  (cd "$WORK" && "$QUILLET" document "$schema" --no-open) >"$WORK/stdout" 2>"$WORK/stderr"
  STATUS=$?
  expect_status 0
  expect_in "$WORK/stdout" "report written to $WORK/sample-schema-docs/sample-schema.htm"
  if command -v python3 >/dev/null; then
    python3 "$SOURCE/tests/html_links_check.py" "$WORK/sample-schema-docs" >/dev/null ||
      fail "the site has broken links"
  fi
  q run "$WORK/t/sample-schema.qlt" --model "$schema" --out "$WORK/run-html" --no-open
  expect_status 0
  diff -r "$WORK/sample-schema-docs" "$WORK/run-html" >/dev/null || fail "document and run wrote different sites"

  CASE="document: each table's name in the tables' section leads to its table diagram"
  local tablePictures linked page
  tablePictures=$(find "$WORK/sample-schema-docs" -name '*TableDiagramsection[0-9]*.htm' | wc -l)
  [ "$tablePictures" -ge 2 ] || fail "$tablePictures table diagrams"
  for page in "$WORK"/sample-schema-docs/*TablesectionTabLkd.htm "$WORK"/sample-schema-docs/*TablesectionLS.htm; do
    linked=$(grep -o 'TableDiagramsection[0-9]*\.htm>[^<]*</A>' "$page" | sort -u | wc -l)
    [ "$linked" = "$tablePictures" ] || fail "$(basename "$page") links $linked names to $tablePictures table diagrams"
  done
  # The first of them leads to the picture of the table it names: its first box is that table.
  local first name
  first=$(grep -o 'HREF=[0-9]*TableDiagramsection[0-9]*\.htm>[^<]*</A>' "$WORK"/sample-schema-docs/*TablesectionTabLkd.htm | head -n 1)
  name=${first#*>}
  name=${name%</A>}
  page=${first#HREF=}
  page=${page%%>*}
  grep -m 1 '<AREA' "$WORK/sample-schema-docs/$page" | grep -q "alt='$name' shape" ||
    fail "$page is not the diagram of $name"
  [ -z "$(ls -A "$WORK/tmp")" ] || fail "document left files in its temporary folder: $(ls -A "$WORK/tmp")"

  CASE="document --format text writes the CSV that Python reads back"
  q document "$schema" --format text --out "$WORK/text" --no-open
  expect_status 0
  expect_in "$WORK/stdout" "report written to $WORK/text/sample-schema.csv"
  if command -v python3 >/dev/null; then
    python3 "$SOURCE/tests/csv_read_check.py" "$WORK/text/sample-schema.csv" 44 34 >/dev/null ||
      fail "Python's csv module cannot read the report"
  fi
  q run "$WORK/t/sample-schema.qlt" --model "$schema" --format text --out "$WORK/run-text" --no-open
  same_file "$WORK/text/sample-schema.csv" "$WORK/run-text/sample-schema.csv"

  CASE="document --format markdown writes a site that reads as GitHub renders it"
  q document "$schema" --format markdown --out "$WORK/md" --no-open
  expect_status 0
  expect_in "$WORK/stdout" "report written to $WORK/md/README.md"
  # cmark-gfm comes with scripts/install-deps clients.
  python3 "$SOURCE/tests/markdown_site_check.py" "$WORK/md" >"$WORK/md-check" 2>&1 ||
    fail "the Markdown site: $(head -5 "$WORK/md-check")"
  q document "$schema" --format md --out "$WORK/md2" --no-open
  expect_status 0
  diff -r "$WORK/md" "$WORK/md2" >/dev/null || fail "md and markdown wrote different sites"
  CASE="document --format csv is --format text"
  q document "$schema" --format csv --out "$WORK/csv" --no-open
  expect_status 0
  same_file "$WORK/text/sample-schema.csv" "$WORK/csv/sample-schema.csv"

  # Output types the library cannot write yet: document answers exactly as run does.
  for format in rtf pdf; do
    CASE="document --format $format answers as run does"
    q run "$WORK/t/sample-schema.qlt" --model "$schema" --format "$format" --out "$WORK/run-$format" --no-open
    local want=$STATUS first
    first=$(head -n 1 "$WORK/stderr")
    q document "$schema" --format "$format" --out "$WORK/doc-$format" --no-open
    expect_status "$want"
    [ "$(head -n 1 "$WORK/stderr")" = "$first" ] || fail "stderr begins '$(head -n 1 "$WORK/stderr")', run's '$first'"
    [ "$want" != 0 ] || [ -f "$WORK/doc-$format/sample-schema.$format" ] || fail "no sample-schema.$format"
  done

  # In PDF and RTF the default documentation shows each diagram alone: the tables' section holds
  # what a block per object after every picture would repeat. So the pictures add one page each
  # to the PDF, and one embedded image and no contents entry of an object's sheet to the RTF.
  local pictures
  pictures=$(find "$WORK/sample-schema-docs" -name '*Diagramsection[0-9]*.htm' | wc -l)
  CASE="document in PDF: every picture a page of its own and nothing after it ($pictures pictures)"
  [ "$pictures" -ge 2 ] || fail "the site of the sample schema has $pictures picture pages"
  q document "$schema" --format pdf --no-diagrams --out "$WORK/doc-pdf-plain" --no-open
  expect_status 0
  if command -v pdfinfo >/dev/null; then
    local pages plain
    pages=$(pdfinfo "$WORK/doc-pdf/sample-schema.pdf" | sed -n 's/^Pages: *//p')
    plain=$(pdfinfo "$WORK/doc-pdf-plain/sample-schema.pdf" | sed -n 's/^Pages: *//p')
    [ "$pages" = $((plain + pictures)) ] || fail "$pages pages with the pictures, $plain without"
  fi
  CASE="document in RTF: every picture embedded, no sheet of its objects after it"
  q document "$schema" --format rtf --no-diagrams --out "$WORK/doc-rtf-plain" --no-open
  expect_status 0
  local images sheets plainSheets
  images=$(grep -o 'pngblip' "$WORK/doc-rtf/sample-schema.rtf" | wc -l)
  sheets=$(grep -o '{\\tc\\tcl3' "$WORK/doc-rtf/sample-schema.rtf" | wc -l)
  plainSheets=$(grep -o '{\\tc\\tcl3' "$WORK/doc-rtf-plain/sample-schema.rtf" | wc -l)
  [ "$images" = "$pictures" ] || fail "$images embedded images for $pictures pictures"
  [ "$sheets" = "$plainSheets" ] || fail "$sheets contents entries of level 3 with the pictures, $plainSheets without"

  cp "$tramways" "$WORK/t/model.json"
  : >"$WORK/t/a-file"
  printf -- '-- a schema without tables\n' >"$WORK/t/empty.sql"
  # expected status | arguments (split on blanks) | text expected on stderr
  while IFS='|' read -r want args text; do
    CASE="quillet $args"
    # shellcheck disable=SC2086
    q $args
    expect_status "$want"
    [ -z "$text" ] || expect_in "$WORK/stderr" "$text"
  done <<EOF
2|document|missing MODEL
2|document $schema --format docx|unknown format 'docx'
2|document $WORK/t/missing.sql|no such file
2|document $WORK/t/empty.sql|model $WORK/t/empty.sql: nothing to document (no object type of it has objects)
2|document $schema --out=|--out needs a folder
1|document $schema --out $WORK/t/a-file --no-open|no report was written for the default template of
2|template new|missing --model MODEL
2|template new --model $schema -o $WORK/t/new.txt|ends in .json
2|template new --model $WORK/t/model.json -o $WORK/t/model.json|it is the model
0|document --help|
0|template new --help|
EOF
  cmp -s "$WORK/t/model.json" "$tramways" || fail "template new overwrote the model"

  # A NUL in a value reads as U+FFFD in every output type: the model host hands it out so, and no
  # report holds a NUL byte.
  printf '%s' '{"types": [{"name": "Thing", "id": 1, "properties": [{"name": "Name", "id": 2}],
    "objects": [{"Name": "nul\u0000here"}]}]}' >"$WORK/t/nul.json"
  local replacement
  replacement=$(printf '\357\277\275')
  # format | file of the report that shows the value | the value as that file holds it
  while IFS='|' read -r format file shown; do
    CASE="a NUL in a value, in $format"
    q document "$WORK/t/nul.json" --format "$format" --out "$WORK/nul-$format" --no-open
    expect_status 0
    local text=$WORK/nul-$format/$file
    if [ "$format" = pdf ]; then
      command -v pdftotext >/dev/null || continue
      pdftotext "$text" "$WORK/nul.txt" && text=$WORK/nul.txt
    elif grep -qaP '\x00' "$text"; then
      fail "a report file holds a NUL byte"
    fi
    expect_in "$text" "nul${shown}here"
  done <<EOF
html|1ThingsectionTabLkd.htm|&#65533;
rtf|nul.rtf|\\u-3?
pdf|nul.pdf|$replacement
text|nul.csv|$replacement
EOF
}

case $GROUP in
  run) group_run ;;
  template) group_template ;;
  usage) group_usage ;;
  demo) group_demo ;;
  document) group_document ;;
  kvx) source "$HERE/kvx_cases.sh"; group_kvx ;;
  hostile) source "$HERE/hostile_cases.sh"; group_hostile ;;
  robust) source "$HERE/robust_cases.sh"; group_robust ;;
  *) echo "unknown group $GROUP" >&2; exit 2 ;;
esac

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES check(s) failed in group $GROUP" >&2
  exit 1
fi
echo "group $GROUP: all checks passed"
