#!/usr/bin/env bash
# Drives the real rootwise executable in a private X server the way a user
# does: mouse clicks at the controls' places, typed text and keys. The results
# box is read back by selecting all of it and copying it to the clipboard.
#
# usage: rootwise_e2e.sh PATH-TO-ROOTWISE
set -euo pipefail

app=${1:?usage: rootwise_e2e.sh PATH-TO-ROOTWISE}
[ -x "$app" ] || { echo "e2e: no executable at $app" >&2; exit 2; }
for tool in Xvfb openbox xdotool xclip xwininfo xprop xwd od; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (scripts/install-deps)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/rootwise-e2e.XXXXXX")
pids=()
cleanup() {
  local status=$?
  # Newest first: the program, then the window manager, then the server.
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ] && [ -s "$work/app.log" ]; then
    echo "--- program output" >&2
    tail -n 20 "$work/app.log" >&2
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step=""
started=$SECONDS
begin() {
  step=$1
  echo "e2e: [$((SECONDS - started))s] $step"
}
fail() {
  echo "e2e: FAILED at '$step': $*" >&2
  exit 1
}

# A clean environment: no desktop session, settings or platform theme of the
# person running the tests, so Qt shows its own file dialog.
mkdir -p "$work/home" "$work/runtime" "$work/cases"
chmod 700 "$work/runtime"
bare_env=(env -i PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime"
          XDG_CONFIG_HOME="$work/home/.config" LANG=C.UTF-8 LC_ALL=C.UTF-8)

# start_session WIDTHxHEIGHT: a private X server with a screen of that size
# and its window manager. DISPLAY names the new server, and clean_env is the
# clean environment on it alone.
start_session() {
  # The server picks a free display number itself and writes it to fd 3.
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  local server=$!
  pids+=("$server")
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$server" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    sleep 0.1
  done
  [ -s "$work/display" ] || fail "Xvfb gave no display number"
  export DISPLAY=":$(head -n 1 "$work/display")"
  clean_env=("${bare_env[@]}" DISPLAY="$DISPLAY")

  "${clean_env[@]}" openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    fail "openbox did not start: $(cat "$work/openbox.log")"
}

start_session 1280x1024
"${clean_env[@]}" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")

# ---------------------------------------------------------------- helpers

# Waits (bounded) for a visible window whose title matches the pattern and
# prints its id.
wait_window() {
  local id
  id=$(timeout 15 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n 1) ||
    fail "no window titled '$1'"
  [ -n "$id" ] || fail "no window titled '$1'"
  echo "$id"
}

# Waits (bounded) until no visible window's title matches the pattern.
wait_gone() {
  for _ in $(seq 150); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "window '$1' stays open"
}

# The screen position of a window's client area, as "X Y".
origin() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    END {print x, y}'
}

# click WINDOW LEFT TOP: a left click at a point of the window's client area.
click() {
  local ox oy
  read -r ox oy < <(origin "$1")
  local x=$((ox + $2)) y=$((oy + $3))
  # mousemove --sync waits for a motion, so it is left out when the pointer is
  # already there.
  if [ "$(xdotool getmouselocation | awk '{print $1, $2}')" != "x:$x y:$y" ]; then
    xdotool mousemove --sync "$x" "$y"
  fi
  xdotool click 1
}

# Brings the window to the front and gives it the keyboard.
activate() {
  xdotool windowactivate --sync "$1" >/dev/null 2>&1 || xdotool windowfocus --sync "$1"
}

keys() { xdotool key --clearmodifiers --delay 30 "$@"; }
type_text() { xdotool type --clearmodifiers --delay 20 -- "$1"; }

# replace WINDOW LEFT TOP TEXT: clicks into an edit box and types TEXT over
# whatever it held.
replace() {
  click "$1" "$2" "$3"
  keys ctrl+a
  type_text "$4"
}

# copy_into FILE: ctrl+a, ctrl+c in the focused control and the clipboard's
# text into FILE. The clipboard first holds a marker, so a copy that never
# arrives is noticed.
copy_into() {
  local marker="rootwise-e2e-marker-$RANDOM$RANDOM"
  printf '%s' "$marker" | xclip -selection clipboard -i >/dev/null 2>&1
  keys ctrl+a ctrl+c
  for _ in $(seq 100); do
    if xclip -o -selection clipboard >"$1" 2>/dev/null && [ "$(cat "$1")" != "$marker" ]; then
      return 0
    fi
    sleep 0.1
  done
  fail "nothing was copied to the clipboard"
}

# expect_lines FILE LINE...: the file holds exactly these lines (the last one
# without a line end, as a text box gives them).
expect_lines() {
  local file=$1
  shift
  printf '%s\n' "$@" >"$work/expected"
  { cat "$file"; printf '\n'; } >"$work/actual"
  if ! cmp -s "$work/expected" "$work/actual"; then
    echo "--- expected / +++ shown" >&2
    diff -u "$work/expected" "$work/actual" | tail -n +3 >&2 || true
    fail "unexpected text"
  fi
}

# The results box as a user copies it.
memo_is() {
  click "$main" $((528 + 180)) $((24 + 200))
  copy_into "$work/memo"
  expect_lines "$work/memo" "$@"
}

# A single-line edit box's text.
field_is() {
  click "$main" "$1" "$2"
  copy_into "$work/field"
  [ "$(cat "$work/field")" = "$3" ] || fail "the box at $1,$2 shows '$(cat "$work/field")', not '$3'"
}

# A message box of the program, closed with Enter. Its caption is the
# program's title; its text cannot be copied on X11 (Qt copies a message box's
# text only on Windows), so what it says is checked by the UI tests, and here
# by what the program does after it closes.
close_message_box() {
  local box title
  box=$(wait_window '^rootwise$')
  title=$(xdotool getwindowname "$box")
  [ "$title" = "rootwise" ] || fail "a message box captioned '$title'"
  activate "$box"
  keys Return
  wait_gone '^rootwise$'
}

# The frame the window manager drew around a window, as "LEFT RIGHT TOP BOTTOM".
frame_extents() {
  local extents
  for _ in $(seq 50); do
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ',')
    [ -n "$extents" ] && break
    sleep 0.1
  done
  [ -n "$extents" ] || fail "the window manager reports no frame for window $1"
  echo "$extents"
}

# placed_side NAME START SIZE AREA-START AREA-SIZE SLACK: one side of a
# frame on the available area.
placed_side() {
  if [ "$3" -gt "$5" ]; then
    [ "$2" -eq "$4" ] || fail "the frame, $3 on an area of $5, has its $1 edge at $2, not $4"
  else
    local off=$((2 * $2 + $3 - 2 * $4 - $5))
    [ "${off#-}" -le $((2 * $6)) ] || fail "the frame is off the centre by $((off / 2)) ($1 edge at $2)"
  fi
}

# placed WINDOW: on the screen's available area, the window's frame is
# centred along each side where it fits (within half the frame, which the
# program cannot know before the window first shows) and starts at the
# area's edge where it does not.
placed() {
  local l r t b ox oy cw ch ax ay aw ah
  read -r l r t b < <(frame_extents "$1")
  read -r ox oy < <(origin "$1")
  read -r cw ch < <(xwininfo -id "$1" | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w, h}')
  read -r ax ay aw ah < <(xprop -root _NET_WORKAREA | sed -n 's/.*= //p' | tr -d ',' | cut -d ' ' -f 1-4)
  placed_side left $((ox - l)) $((cw + l + r)) "$ax" "$aw" $(((l + r) / 2 + 1))
  placed_side top $((oy - t)) $((ch + t + b)) "$ay" "$ah" $(((t + b) / 2 + 1))
}

# region_ink WINDOW LEFT TOP WIDTH HEIGHT: in that part of the window as it
# is on the screen, the number of red pixels, the number of dark ones (text),
# and the first and last row that holds a dark one.
region_ink() {
  local shot="$work/shot.xwd"
  xwd -silent -id "$1" >"$shot" || fail "no picture of window $1"
  local header ncolors bpp order bpl
  read -r header < <(od -An -tu4 --endian=big -N 4 "$shot")
  read -r bpp < <(od -An -tu4 --endian=big -j 44 -N 4 "$shot")
  read -r order < <(od -An -tu4 --endian=big -j 28 -N 4 "$shot")
  read -r bpl < <(od -An -tu4 --endian=big -j 48 -N 4 "$shot")
  read -r ncolors < <(od -An -tu4 --endian=big -j 76 -N 4 "$shot")
  [ "$bpp" -eq 32 ] && [ "$order" -eq 0 ] || fail "a picture of $bpp bits a pixel in byte order $order"
  local base=$((header + 12 * ncolors)) y
  for ((y = $3; y < $3 + $5; y++)); do
    od -An -v -tu1 -w$(($4 * 4)) -j $((base + y * bpl + $2 * 4)) -N $(($4 * 4)) "$shot" | sed "s/^/$y /"
  done | awk '{
      for (i = 2; i + 2 <= NF; i += 4) {
        b = $i; g = $(i + 1); r = $(i + 2)
        if (r > 180 && g < 100 && b < 100) red++
        if (r + g + b < 240) { dark++; if (first == "") first = $1; last = $1 }
      }
    }
    END { print red + 0, dark + 0, (first == "" ? -1 : first), (last == "" ? -1 : last) }'
}

# ------------------------------------------------------------- the texts

hyphens="-----------------------------"
default_listing=("Current equations:" "Eq 1: " " X^2 + Y^2 - 4.00 = 0" "" "Eq 2: " " X^2 - Y - 1.00 = 0" "")

# Centres of the main window's controls (client-area pixels).
solve=(429 404)
set_coeffs=(440 76)
load=(733 436)
save=(853 436)
x_box=(408 140)
limit_box=(474 228)
tol_box=(474 292)
spin_text=(493 45)
spin_up=(513 38)
spin_down=(513 51)
verbose=(420 348)
plot=(853 484)

# ----------------------------------------------------------------- steps

begin "the main window opens"
main=$(wait_window '^Rootwise V1\.0 $')
activate "$main"
read -r width height < <(xwininfo -id "$main" | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w, h}')
[ "$width" -eq 906 ] && [ "$height" -eq 564 ] || fail "client area is ${width}x${height}, not 906x564"

begin "the listing at start"
memo_is "${default_listing[@]}"

begin "the main window is centred"
placed "$main"

begin "Return on the focused Solve button"
# The results box has the focus; Solve comes before it in the tab order.
keys shift+Tab Return
memo_is "${default_listing[@]}" "$hyphens" "Solved in 5 iterations" "SOLUTION" "  X = 1.5175  Y = 1.3028"

begin "Solve on the default case"
click "$main" "${solve[@]}"
memo_is "${default_listing[@]}" "$hyphens" "Solved in 5 iterations" "SOLUTION" "  X = 1.5175  Y = 1.3028"

begin "Solve with the trace on"
click "$main" "${verbose[@]}"
click "$main" "${solve[@]}"
click "$main" $((528 + 180)) $((24 + 200))
copy_into "$work/memo"
printf '\n' >>"$work/memo"
# The listing and the rule, the first iteration's fifteen lines, four more
# iterations of the same shape and the outcome.
head -n 23 "$work/memo" >"$work/head"
expect_lines <(head -c -1 "$work/head") "${default_listing[@]}" "$hyphens" \
  "" "Iteration 1" "--------------" "Current trial X,Y" "  1.000  2.000" \
  "Residuals" "  1.000 -2.000" \
  "Jacobian Matrix (Function partial derivatives with respect to each variable)" \
  "  2.000  4.000" "  2.000 -1.000" \
  "Inverse Jacobian Matrix" "  0.100  0.400" "  0.200 -0.200" \
  "Change in variable values after multiplying Residuals by inverse Jacobian" "  0.700 -0.600"
[ "$(wc -l <"$work/memo")" -eq $((7 + 1 + 5 * 15 + 3)) ] ||
  fail "the traced report has $(wc -l <"$work/memo") lines"
[ "$(grep -c '^Iteration [1-5]$' "$work/memo")" -eq 5 ] || fail "not five iterations traced"
tail -n 3 "$work/memo" >"$work/tail"
expect_lines <(head -c -1 "$work/tail") "Solved in 5 iterations" "SOLUTION" "  X = 1.5175  Y = 1.3028"
click "$main" "${verbose[@]}"

begin "the spin box's up button"
click "$main" "${spin_up[@]}"
memo_is "Current equations:" \
  "Eq 1: " " X^2 + Y^2 + Z^2 - 4.00 = 0" "" \
  "Eq 2: " " X^2 - Y + Z^2 - 1.00 = 0" "" \
  "Eq 3: " " X^2 + Y^2 + Z^2 - 4.00 = 0" ""

begin "the Down key in the spin box"
click "$main" "${spin_text[@]}"
keys Down Down
memo_is "Current equations:" "Eq 1: " " X^2 - 4.00 = 0" ""

begin "the spin box's down button at the minimum"
click "$main" "${spin_down[@]}"
field_is "${spin_text[@]}" "1"

begin "typing a count into the spin box"
replace "$main" "${spin_text[@]}" "2"
memo_is "${default_listing[@]}"

begin "a limit of 2"
replace "$main" "${limit_box[@]}" "2"
click "$main" "${solve[@]}"
memo_is "${default_listing[@]}" "$hyphens" "Residual tolerance not met in 2 iterations" "SOLUTION" \
  "  X = 1.5280  Y = 1.3053"

begin "a tolerance of 0.5"
replace "$main" "${limit_box[@]}" "10"
replace "$main" "${tol_box[@]}" "0.5"
click "$main" "${solve[@]}"
memo_is "${default_listing[@]}" "$hyphens" "Solved in 3 iterations" "SOLUTION" "  X = 2  Y = 1"
replace "$main" "${tol_box[@]}" "0.0001"

# The coefficient dialog's cells: panel k at 48, 8 + 40 k; the edit boxes at
# top 4 within it, 41 x 24.
cell() {  # cell ROW COLUMN -> "LEFT TOP" of the cell's centre
  local lefts=(0 64 144 208 288 352 440 504 592 664)
  echo $((48 + lefts[$2] + 20)) $((8 + 40 * $1 + 4 + 12))
}
dialog_title='^Set coefficients for quadratic equations to be solved$'

begin "editing a cell and OK"
click "$main" "${set_coeffs[@]}"
dialog=$(wait_window "$dialog_title")
activate "$dialog"
placed "$dialog"
# A dialog of the main window, which the window manager keeps with it, with
# neither a minimise function nor a minimise button (Motif hints 0x8, 0x20).
xprop -id "$dialog" WM_TRANSIENT_FOR | grep -q "# $(printf '0x%x' "$main")\$" ||
  fail "the dialog is not transient for the main window: $(xprop -id "$dialog" WM_TRANSIENT_FOR)"
read -r _ functions decorations _ < <(xprop -id "$dialog" _MOTIF_WM_HINTS | sed -n 's/.*= //p' | tr -d ',')
[ $((functions & 0x8)) -eq 0 ] && [ $((decorations & 0x20)) -eq 0 ] ||
  fail "the dialog can be minimised (functions $functions, decorations $decorations)"
read -r cx cy < <(cell 1 9)
click "$dialog" "$cx" "$cy"
copy_into "$work/cell"
[ "$(cat "$work/cell")" = "-4" ] || fail "the constant of Eq 1 reads '$(cat "$work/cell")', not -4"
type_text "-9"
click "$dialog" $((255 + 37)) $((236 + 12))
wait_gone "$dialog_title"
memo_is "Current equations:" "Eq 1: " " X^2 + Y^2 - 9.00 = 0" "" "Eq 2: " " X^2 - Y - 1.00 = 0" ""

begin "editing a cell and Cancel"
click "$main" "${set_coeffs[@]}"
dialog=$(wait_window "$dialog_title")
activate "$dialog"
read -r cx cy < <(cell 2 1)
replace "$dialog" "$cx" "$cy" "5"
click "$dialog" $((375 + 37)) $((236 + 12))
close_message_box  # "Coefficients not changed"
wait_gone "$dialog_title"
memo_is "Current equations:" "Eq 1: " " X^2 + Y^2 - 9.00 = 0" "" "Eq 2: " " X^2 - Y - 1.00 = 0" ""

begin "Esc in the coefficient dialog"
click "$main" "${set_coeffs[@]}"
dialog=$(wait_window "$dialog_title")
activate "$dialog"
keys Escape
close_message_box  # "Coefficients not changed"
wait_gone "$dialog_title"

case_file="$work/cases/tangent.ini"

begin "saving a case"
replace "$main" "${limit_box[@]}" "7"
click "$main" "${save[@]}"
input=$(wait_window '^Enter/change case description if desired$')
activate "$input"
copy_into "$work/description"
[ "$(cat "$work/description")" = "Circle intersects parabola opening upward" ] ||
  fail "the proposed description is '$(cat "$work/description")'"
keys ctrl+a
type_text "Circle of radius 3 and parabola"
keys Return
wait_gone '^Enter/change case description if desired$'
chooser=$(wait_window '^Save As$')
activate "$chooser"
keys ctrl+a
type_text "$case_file"
keys Return
wait_gone '^Save As$'
for _ in $(seq 50); do [ -s "$case_file" ] && break; sleep 0.1; done
[ -f "$case_file" ] || fail "no file at $case_file"
# A new file: exactly the case, each line ended by CR LF.
printf '%s\r\n' "[General]" "NbrVars=2" "MaxIter=7" "MaxTol=0.0001" \
  "Description=Circle of radius 3 and parabola" \
  "[Eq1]" "VarNbr1=1" "VarNbr2=0" "VarNbr3=1" "VarNbr4=0" "Constant=-9" \
  "[Eq2]" "VarNbr1=1" "VarNbr2=0" "VarNbr3=0" "VarNbr4=-1" "Constant=-1" >"$work/expected-case"
if ! cmp -s "$work/expected-case" "$case_file"; then
  diff -u "$work/expected-case" "$case_file" >&2 || true
  fail "the saved file is not the case"
fi

begin "changing the window after the save"
click "$main" "${spin_up[@]}"
replace "$main" "${limit_box[@]}" "10"
memo_is "Current equations:" \
  "Eq 1: " " X^2 + Y^2 + Z^2 - 9.00 = 0" "" \
  "Eq 2: " " X^2 - Y + Z^2 - 1.00 = 0" "" \
  "Eq 3: " " X^2 + Y^2 + Z^2 - 4.00 = 0" ""

begin "loading the case back"
click "$main" "${load[@]}"
chooser=$(wait_window '^Open$')
activate "$chooser"
keys ctrl+a
type_text "$case_file"
keys Return
wait_gone '^Open$'
memo_is "Current equations:" "Eq 1: " " X^2 + Y^2 - 9.00 = 0" "" "Eq 2: " " X^2 - Y - 1.00 = 0" ""
field_is "${limit_box[@]}" "7"
field_is "${spin_text[@]}" "2"

begin "the loaded description and file name"
click "$main" "${save[@]}"
input=$(wait_window '^Enter/change case description if desired$')
activate "$input"
copy_into "$work/description"
[ "$(cat "$work/description")" = "Circle of radius 3 and parabola" ] ||
  fail "the description after loading is '$(cat "$work/description")'"
keys Escape
wait_gone '^Enter/change case description if desired$'
chooser=$(wait_window '^Save As$')
activate "$chooser"
copy_into "$work/proposed"
[ "$(cat "$work/proposed")" = "tangent.ini" ] || fail "the save dialog proposes '$(cat "$work/proposed")'"
keys Escape
wait_gone '^Save As$'

begin "a singular Jacobian at the start"
replace "$main" "${x_box[@]}" "0"
click "$main" "${solve[@]}"
close_message_box  # "Jacobian invverse calc failed"
memo_is "Current equations:" "Eq 1: " " X^2 + Y^2 - 9.00 = 0" "" "Eq 2: " " X^2 - Y - 1.00 = 0" "" \
  "$hyphens" "Singular matrix prevents finding solution"

begin "the plot window: a click inside a basin, then Solve"
click "$main" "${plot[@]}"
plotwin=$(wait_window '^Plot of the method$')
activate "$plotwin"
read -r pw ph < <(xwininfo -id "$plotwin" | awk '/^  Width:/ {w = $2} /^  Height:/ {h = $2} END {print w, h}')
# The plane fills most of the window's left part, the origin near its
# middle; up and to the right of it lies the basin of the root with X > 0.
click "$plotwin" $(((6 + pw * 62 / 100) / 2 + 110)) $(((36 + ph - 26) / 2 - 110))
activate "$main"
click "$main" "${x_box[@]}"
copy_into "$work/x"
click "$main" 488 140
copy_into "$work/y"
awk -v x="$(cat "$work/x")" -v y="$(cat "$work/y")" 'BEGIN { exit !(x > 0.3 && x < 3.5 && y > 0.3 && y < 3.5) }' ||
  fail "the click set X = '$(cat "$work/x")', Y = '$(cat "$work/y")'"
click "$main" "${solve[@]}"
click "$main" $((528 + 180)) $((24 + 200))
copy_into "$work/memo"
printf '\n' >>"$work/memo"
tail -n 3 "$work/memo" >"$work/tail"
grep -qx 'Solved in [0-9]* iterations' <(head -n 1 "$work/tail") || fail "Solve from the click: $(head -n 1 "$work/tail")"
expect_lines <(tail -n 2 "$work/tail" | head -c -1) "SOLUTION" "  X = 1.8364  Y = 2.3723"

begin "closing the plot window"
activate "$plotwin"
keys ctrl+w
wait_gone '^Plot of the method$'

# A Solve that would run for ever: a limit of 2,000,000,000 and a tolerance
# that is never met. Its progress dialog is captioned with the program's
# title, like its boxes; Cancel is at 128, 74 (75 x 25) in it.
begin "a long Solve, cancelled"
replace "$main" "${x_box[@]}" "1"
replace "$main" "${limit_box[@]}" "2000000000"
replace "$main" "${tol_box[@]}" "-1"
click "$main" "${solve[@]}"
progress=$(wait_window '^rootwise$')
# Clicks on the main window meanwhile do nothing: not another Solve, not the
# coefficient dialog.
click "$main" "${solve[@]}"
click "$main" "${set_coeffs[@]}"
xdotool search --onlyvisible --name "$dialog_title" >/dev/null 2>&1 && fail "the coefficient dialog opened"
click "$progress" $((128 + 37)) $((74 + 12))
wait_gone '^rootwise$'
click "$main" $((528 + 180)) $((24 + 200))
copy_into "$work/memo"
printf '\n' >>"$work/memo"
head -n 8 "$work/memo" >"$work/head"
expect_lines <(head -c -1 "$work/head") "Current equations:" "Eq 1: " " X^2 + Y^2 - 9.00 = 0" "" \
  "Eq 2: " " X^2 - Y - 1.00 = 0" "" "$hyphens"
[ "$(wc -l <"$work/memo")" -eq 11 ] || fail "the cancelled report has $(wc -l <"$work/memo") lines"
sed -n 9p "$work/memo" | grep -Eq '^Stopped by the user after [1-9][0-9]* iterations$' ||
  fail "the outcome reads '$(sed -n 9p "$work/memo")'"
sed -n 10p "$work/memo" | grep -qx 'SOLUTION' || fail "no SOLUTION title"
sed -n 11p "$work/memo" | grep -Eq '^  X = -?[0-9]+\.[0-9]{2}  Y = -?[0-9]+\.[0-9]{2}$' ||
  fail "the solution line reads '$(sed -n 11p "$work/memo")'"

begin "the program is still running"
kill -0 "$app_pid" 2>/dev/null || fail "the program has ended"

begin "closing the main window during a long Solve ends the program"
click "$main" "${solve[@]}"
wait_window '^rootwise$' >/dev/null
activate "$main"
keys alt+F4
for _ in $(seq 100); do
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program still runs"
wait "$app_pid" || fail "the program ended with status $?"

begin "the program starts again"
"${clean_env[@]}" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
main=$(wait_window '^Rootwise V1\.0 $')
activate "$main"

begin "a description and a file name that look like markup"
markup_file="$work/cases/<b>markup.ini"
printf '%s\r\n' "[General]" "NbrVars=1" "MaxIter=10" "MaxTol=0.0001" \
  "Description=<h1>Big</h1><font color=red>red</font>" \
  "[Eq1]" "VarNbr1=1" "VarNbr2=0" "Constant=-4" >"$markup_file"
click "$main" "${load[@]}"
chooser=$(wait_window '^Open$')
activate "$chooser"
keys ctrl+a
type_text "$markup_file"
keys Return
wait_gone '^Open$'
memo_is "Current equations:" "Eq 1: " " X^2 - 4.00 = 0" ""
# DescLbl at 384, 464, 417 x 65: the text as written, in the label's own
# black and its one 13-pixel line; taken as markup it is a heading and red.
read -r red dark first last < <(region_ink "$main" 384 464 417 65)
[ "$red" -eq 0 ] || fail "the description shows $red red pixels"
[ "$dark" -gt 0 ] || fail "the description shows no text"
[ $((last - first)) -lt 16 ] || fail "the description's text spans rows $first to $last"

begin "the program is still running"
kill -0 "$app_pid" 2>/dev/null || fail "the program has ended"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
wait_gone '^Rootwise V1\.0 $'

begin "a case file named on the command line"
"${clean_env[@]}" "$app" "$case_file" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
main=$(wait_window '^Rootwise V1\.0 $')
activate "$main"
memo_is "Current equations:" "Eq 1: " " X^2 + Y^2 - 9.00 = 0" "" "Eq 2: " " X^2 - Y - 1.00 = 0" ""
field_is "${limit_box[@]}" "7"

begin "--solve prints what Solve shows in the window"
click "$main" "${verbose[@]}"
click "$main" "${solve[@]}"
click "$main" $((528 + 180)) $((24 + 200))
copy_into "$work/memo"
"${clean_env[@]}" "$app" --solve "$case_file" --trace >"$work/solved" 2>"$work/solve-errors" ||
  fail "--solve ended with status $?"
mapfile -t solved <"$work/solved"
expect_lines "$work/memo" "${solved[@]}"
[ ! -s "$work/solve-errors" ] || fail "--solve wrote to standard error: $(cat "$work/solve-errors")"

begin "a second session on a screen of 640 x 480"
# The first session ends: the program, its window manager, its server.
for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
  kill "${pids[i]}" 2>/dev/null || true
  wait "${pids[i]}" 2>/dev/null || true
done
pids=()
start_session 640x480
"${clean_env[@]}" "$app" >"$work/app.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
main=$(wait_window '^Rootwise V1\.0 $')
activate "$main"

begin "the main window keeps its corner on the small screen"
placed "$main"
read -r l _ t _ < <(frame_extents "$main")
[ "$(origin "$main")" = "$l $t" ] || fail "the window's frame starts at $(origin "$main") less $l $t"

begin "the coefficient dialog on the small screen"
click "$main" "${set_coeffs[@]}"
dialog=$(wait_window "$dialog_title")
placed "$dialog"
activate "$dialog"
click "$dialog" $((375 + 37)) $((236 + 12))  # Cancel
close_message_box  # "Coefficients not changed"
wait_gone "$dialog_title"
kill -0 "$app_pid" 2>/dev/null || fail "the program has ended"
echo "e2e: all steps passed"
