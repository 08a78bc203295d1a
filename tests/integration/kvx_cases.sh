# Cases of cli_test.sh's group "kvx" (sourced by it, with its helpers): reports kept in the older
# form (.kvx), end to end through the quillet program and the reference host's conversion library.
# The sample is converted, saved as a template, read back, run to CSV and compared with the same
# reports written as a JSON template; run and dumped directly; malformed files are reported with
# their line and write nothing.
group_kvx() {
  local SCHEMA=$SOURCE/examples/sample-schema.sql SAMPLE=$SOURCE/examples/ferry-reports.kvx
  local name bad side csv text
  mkdir -p "$WORK/kvx" "$WORK/json"

  CASE="the sample converts into a template of three sections"
  q template convert "$SAMPLE" --model "$SCHEMA" -o "$WORK/kvx/ferry-reports.qlt"
  expect_status 0
  expect_in "$WORK/stdout" "(3 sections)"

  CASE="the saved template reads back with the reports' names and columns"
  q template dump "$WORK/kvx/ferry-reports.qlt" -o "$WORK/kvx/dump.json"
  expect_status 0
  for text in '"Tables and their columns"' '"Views"' '"Indexes"' '"Hidden/Generated"'; do
    expect_in "$WORK/kvx/dump.json" "$text"
  done

  CASE="dumping the .kvx file shows the template it converts to"
  q template dump "$SAMPLE" --model "$SCHEMA" -o "$WORK/kvx/direct.json"
  expect_status 0
  # The same sections; only the title differs (the report's name against the template's).
  diff <(grep -v '"title"' "$WORK/kvx/direct.json") <(grep -v '"title"' "$WORK/kvx/dump.json") >/dev/null ||
    fail "the dump of the .kvx file and of its saved template differ"

  CASE="the converted template writes the same CSV as the JSON template"
  q template build "$SOURCE/tests/integration/data/ferry-reports.json" --model "$SCHEMA" -o "$WORK/json/ferry-reports.qlt"
  expect_status 0
  for side in kvx json; do
    q run "$WORK/$side/ferry-reports.qlt" --model "$SCHEMA" --format text --out "$WORK/$side/out" --no-open
    expect_status 0
  done
  csv=$WORK/kvx/out/ferry-reports.csv
  [ -s "$csv" ] || fail "no CSV report was written"
  cmp -s "$csv" "$WORK/json/out/ferry-reports.csv" || fail "the two CSV reports differ"
  # A real reader takes it, with the reports' columns and a row for every table of the schema.
  python3 "$SOURCE/tests/csv_read_check.py" "$csv" 44 34 >"$WORK/rows" || fail "Python's csv module cannot read $csv"
  expect_in "$WORK/rows" "Hidden/Generated"
  expect_in "$WORK/rows" "vessel_class"

  CASE="the .kvx file runs directly, in HTML"
  q run "$SAMPLE" --model "$SCHEMA" --format html --out "$WORK/html" --no-open
  expect_status 0
  [ -f "$WORK/html/ferry-reports.htm" ] || fail "no HTML report: $(cat "$WORK/stdout")"

  CASE="malformed files are reported with their line and write nothing"
  printf 'kvx 1\nreport A\ntype Table\nshow Name\nshow Columns / Size\nend\n' >"$WORK/unknown.kvx"
  printf 'kvx 1\nreport A\ntype Table\nshow Name\n' >"$WORK/unended.kvx"
  printf 'kvx 1\nreport A\0\001\002\377' >"$WORK/junk.kvx"
  : >"$WORK/empty.kvx"
  for bad in "unknown:5: unknown property 'Size'" "unended:4: report 'A' (line 2) has no 'end'" \
             "junk:2: control character 0" "empty:1: empty file"; do
    name=${bad%%:*}
    q template convert "$WORK/$name.kvx" --model "$SCHEMA" -o "$WORK/$name.qlt"
    expect_status 1
    expect_in "$WORK/stderr" "$WORK/$name.kvx:${bad#*:}"
    [ ! -e "$WORK/$name.qlt" ] || fail "$name.qlt was written"
    q run "$WORK/$name.kvx" --model "$SCHEMA" --format text --out "$WORK/$name-out" --no-open
    expect_status 1
    [ -z "$(ls -A "$WORK/$name-out" 2>/dev/null)" ] || fail "the run of $name.kvx wrote a report"
  done

  CASE="a file the host does not convert"
  printf 'x' >"$WORK/report.abc"
  q template convert "$WORK/report.abc" --model "$SCHEMA"
  expect_status 2
  expect_in "$WORK/stderr" "neither a template (.qlt) nor a report the host converts (.kvx)"
}
