# Cases of cli_test.sh's group "robust" (sourced by it, with its helpers): a report lands whole or
# not at all, whatever stands in its folder (a file or a link at "images", a planted manifest, a
# second run), and signals end a run with status 1 and nothing of ours left behind.

# snapshot DIR: every entry below DIR (hidden ones too) with the checksum of each file.
snapshot() {
  (cd "$1" && find . -mindepth 1 -printf '%y %p %l\n' | sort && find . -type f -exec sha256sum {} + | sort)
}

# leftovers DIR...: the entries of ours that a finished run must not leave (temporaries, staging
# folders, lock files, the document command's template folders).
leftovers() {
  find "$@" -mindepth 1 \( -name '.*.tmp' -o -name '.*.tmp.*' -o -name '.quillet-pictures-*' \
    -o -name '.quillet-lock' -o -name 'quillet-document-*' -o -name '.dump.json.*' -o -name '.*.qlt.*' \) -print 2>/dev/null
}

# wait_for FILE TEXT: waits (up to 60 s) until FILE contains TEXT.
wait_for() {
  local i
  for i in $(seq 600); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "waited in vain for '$2' in $(basename "$1")"
  return 1
}

group_robust() {
  local schema=$SOURCE/examples/sample-schema.sql R=$WORK/R before pid
  mkdir -p "$WORK/tmp" "$WORK/elsewhere"
  export TMPDIR=$WORK/tmp

  CASE="a site with pictures"
  q template build "$SOURCE/examples/templates/schema-document.json" --model "$schema" -o "$WORK/sd.qlt"
  expect_status 0
  q run "$WORK/sd.qlt" --model "$schema" --format html --out "$R" --no-open
  expect_status 0
  [ -n "$(ls "$R/images" 2>/dev/null)" ] || fail "the site has no pictures"

  CASE="a file of the user's at images fails the run and leaves the earlier site byte for byte"
  rm -rf "$R/images"
  echo "the user's file" >"$R/images"
  before=$(snapshot "$R")
  q run "$WORK/sd.qlt" --model "$schema" --format html --out "$R" --no-open
  expect_status 1
  expect_in "$WORK/stderr" "$R/images: Not a directory"
  [ "$(snapshot "$R")" = "$before" ] || fail "the earlier site changed"

  CASE="a link at images is replaced by a folder, and nothing is written where it led"
  rm "$R/images"
  ln -s "$WORK/elsewhere" "$R/images"
  q run "$WORK/sd.qlt" --model "$schema" --format html --out "$R" --no-open
  expect_status 0
  [ -d "$R/images" ] && [ ! -L "$R/images" ] || fail "images is not a real folder"
  [ -z "$(ls -A "$WORK/elsewhere")" ] || fail "pictures were written through the link"

  CASE="a planted manifest removes nothing of the user's"
  echo "notes" >"$R/notes.htm"
  printf 'notes.htm\nimages/photo.jpeg\n' >>"$R/.quillet-pages"
  echo "photo" >"$R/images/photo.jpeg"
  q run "$WORK/sd.qlt" --model "$schema" --format html --out "$R" --no-open
  expect_status 0
  [ -f "$R/notes.htm" ] && [ -f "$R/images/photo.jpeg" ] || fail "a file of the user's was removed"

  CASE="a second run into the folder waits, then fails naming it"
  if command -v flock >/dev/null; then
    flock "$R/.quillet-lock" sleep 30 &
    pid=$!
    sleep 0.5
    before=$(snapshot "$R")
    q run "$WORK/sd.qlt" --model "$schema" --format html --out "$R" --no-open
    expect_status 1
    expect_in "$WORK/stderr" "another run is writing into $R"
    [ "$(snapshot "$R")" = "$before" ] || fail "the site changed while another run held it"
    kill "$pid"
    wait "$pid" 2>/dev/null
    [ -f "$R/.quillet-lock" ] || fail "the lock file of another run was removed"
    rm -f "$R/.quillet-lock"
  fi

  CASE="a write beyond the file size limit fails with the file and the reason"
  for format in html text pdf; do
    (ulimit -f 2 && exec "$QUILLET" run "$WORK/sd.qlt" --model "$schema" --format "$format" \
      --out "$WORK/limited-$format" --no-open) >"$WORK/stdout" 2>"$WORK/stderr"
    STATUS=$?
    expect_status 1
    expect_in "$WORK/stderr" "$WORK/limited-$format/"
    expect_in "$WORK/stderr" "File too large"
  done
  q template dump "$WORK/sd.qlt" -o "$WORK/t.json"
  expect_status 0
  for command in "template build $WORK/t.json --model $schema -o $WORK/big.qlt" \
    "template dump $WORK/sd.qlt -o $WORK/dump.json"; do
    # shellcheck disable=SC2086
    (ulimit -f 2 && exec "$QUILLET" $command) >"$WORK/stdout" 2>"$WORK/stderr"
    STATUS=$?
    expect_status 1
    expect_in "$WORK/stderr" "File too large"
  done
  [ -z "$(leftovers "$WORK")" ] || fail "left behind: $(leftovers "$WORK")"

  CASE="a full disk fails the run with the file and the reason, never 'too big', and leaves nothing"
  # A small file system of its own, in a mount namespace that ends with the run: full while the
  # pictures are written (300k) and while the pages or the PDF file are (1500k).
  if unshare -m true 2>/dev/null; then
    local size
    mkdir -p "$WORK/full"
    for size in 300k 1500k; do
      for format in html pdf; do
        unshare -m --propagation private bash -c '
          mount -t tmpfs -o size="$1" tmpfs "$2" || exit 99
          "$3" run "$4" --model "$5" --format "$6" --out "$2/report" --no-open
          status=$?
          ls -A "$2" "$2/report" 2>/dev/null | grep -v -e "^report$" -e ":$" -e "^$" >"$7"
          exit $status' _ "$size" "$WORK/full" "$QUILLET" "$WORK/sd.qlt" "$schema" "$format" "$WORK/left" \
          >"$WORK/stdout" 2>"$WORK/stderr"
        STATUS=$?
        expect_status 1
        expect_in "$WORK/stderr" "$WORK/full/report/"
        expect_in "$WORK/stderr" "No space left on device"
        ! grep -q "too big" "$WORK/stderr" || fail "a write failure was called too big ($size, $format)"
        [ ! -s "$WORK/left" ] || fail "left in the full folder ($size, $format): $(cat "$WORK/left")"
      done
    done
  else
    echo "skipped [$CASE]: mounting a small file system needs root" >&2
  fi

  # A model big enough that the run is still working when the signal comes: while it gathers
  # (nothing written yet) and while it writes (temporaries beside the report). Its diagrams are
  # left out so that the moments come soon; the drawing's own cancel has cases of its own.
  python3 "$SOURCE/bench/make_schema.py" 2000 "$WORK/big.db" >/dev/null || fail "no big model"
  local format signals moment s
  while IFS='|' read -r format signals moment; do
    CASE="kill -$signals at '$moment' of a $format run: status 1, the earlier report kept, nothing of ours left"
    rm -rf "$WORK/S"
    mkdir -p "$WORK/S"
    echo "earlier" >"$WORK/S/big.htm"
    echo "earlier" >"$WORK/S/big.csv"
    before=$(snapshot "$WORK/S")
    "$QUILLET" document "$WORK/big.db" --format "$format" --out "$WORK/S" --no-open --no-diagrams \
      >"$WORK/stdout" 2>"$WORK/stderr" &
    pid=$!
    wait_for "$WORK/stderr" "$moment"
    for s in $signals; do
      kill -"$s" "$pid" 2>/dev/null
      sleep 0.3
    done
    wait "$pid"
    STATUS=$?
    expect_status 1
    [ "$(snapshot "$WORK/S")" = "$before" ] || fail "the earlier report changed"
    [ -z "$(leftovers "$WORK/S" "$WORK/tmp")" ] || fail "left behind: $(leftovers "$WORK/S" "$WORK/tmp")"
  done <<EOF
html|INT|Generating section
text|TERM|Getting data
html|INT INT|Generating section
text|INT INT|Generating section
pdf|INT INT|Generating section
EOF
}
