# Cases of cli_test.sh's group "hostile" (sourced by it, with its helpers): models whose names are
# made to harm. A name of terminal commands reaches stderr only as escapes; a diagram section whose
# every diagram fails keeps pages, a paragraph and a page that say so in HTML, RTF and PDF.
group_hostile() {
  local name long format
  mkdir -p "$WORK/h"
  # ESC ] 0 ; title BEL (the window's title), ESC [ 2 J (clear the screen), ESC [ 31 m (red).
  name=$(printf '\033]0;PWNED\007\033[2J\033[31mRED')
  # A table name too long for any box: every diagram of the schema fails before its layout, even
  # with names only.
  long=$(printf 'c%.0s' $(seq 1 2000))
  printf 'CREATE TABLE "%s" (id INTEGER PRIMARY KEY);\nCREATE TABLE %s (id INTEGER PRIMARY KEY, p INTEGER REFERENCES "%s" (id));\n' \
    "$name" "$long" "$name" >"$WORK/h/model.sql"
  cat >"$WORK/h/diagrams.json" <<JSON
{
  "document": {"output": "html", "title": "Hostile"},
  "sections": [
    {"objectType": "Diagram", "name": "Diagrams", "properties": [["Table", "Name"]]},
    {"objectType": "Table", "name": "Tables", "properties": ["Name"]}
  ]
}
JSON

  # No control byte but the line feed reaches the terminal; the names show as escapes.
  expect_no_control_bytes() {
    if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$WORK/stderr"; then
      fail "stderr holds control bytes:"
      od -c "$WORK/stderr" | head -5 >&2
    fi
  }

  CASE="a table named with terminal commands is escaped in a load error"
  printf 'CREATE TABLE "%s" (id);\nINSERT INTO "%s2" VALUES (1);\n' "$name" "$name" >"$WORK/h/broken.sql"
  q model show "$WORK/h/broken.sql"
  expect_status 2
  expect_no_control_bytes
  expect_in "$WORK/stderr" '\x1B]0;PWNED\x07\x1B[2J\x1B[31mRED2'

  q template build "$WORK/h/diagrams.json" --model "$WORK/h/model.sql" -o "$WORK/h/diagrams.qlt"
  [ "$STATUS" = 0 ] || { fail "building the template failed"; cat "$WORK/stderr" >&2; }

  for format in html rtf pdf; do
    CASE="$format: a diagram section whose every diagram fails, and its errors on the terminal"
    q run "$WORK/h/diagrams.qlt" --model "$WORK/h/model.sql" --format "$format" --out "$WORK/h/$format" --no-open
    expect_status 0
    expect_no_control_bytes
    # The group's diagram is named after its first table.
    expect_in "$WORK/stderr" '\x1B]0;PWNED\x07\x1B[2J\x1B[31mRED - Picture not generated!'
    case $format in
      html)
        expect_in "$WORK/h/html/Components.htm" '<A HREF = 1Diagramssection0.htm TARGET=REPWINDOW>'
        expect_in "$WORK/h/html/1Diagramssection1.htm" 'Picture not generated!'
        if command -v python3 >/dev/null; then
          python3 "$SOURCE/tests/html_links_check.py" "$WORK/h/html" >"$WORK/h/links" ||
            fail "the site has broken links: $(cat "$WORK/h/links")"
        fi
        ;;
      rtf)
        expect_in "$WORK/h/rtf/diagrams.rtf" '{\tc\tcl2\v Whole schema}'
        expect_in "$WORK/h/rtf/diagrams.rtf" '\pard Picture not generated!'
        ;;
      pdf)
        # A page with the caption of each diagram, before the tables' section.
        pdftotext "$WORK/h/pdf/diagrams.pdf" - | tr -d '\f' >"$WORK/h/pdf.txt"
        expect_in "$WORK/h/pdf.txt" "Whole schema"
        expect_in "$WORK/h/pdf.txt" "PWNED"
        ;;
    esac
  done
}
