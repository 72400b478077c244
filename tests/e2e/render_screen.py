"""Draws what the pager wrote to a terminal with a terminal emulator (pyte) and checks what a
person sees: at each stop, every row written since the previous stop and the prompt alone at
the start of the row below them; at the end, the screen and its scrollback hold the banner and
the text in order, and nothing else.

usage: python3 render_screen.py COLUMNS BANNER TEXT TERMINAL STOP...
  BANNER, TEXT  files: the banner and the text as they were paged
  TERMINAL      a file: all the bytes the terminal received
  STOP          how many of those bytes had arrived at each stop, in order; the last stop is
                the one at the end of the text
Exits 0 when all holds; otherwise says what does not, with the screen, and exits 1.
"""
import re
import sys
import unicodedata

import pyte
from pyte import modes
from wcwidth import wcwidth

ROWS = 24
MORE, COMPLETE = "-more-", "-complete-"
# Sequences a terminal does not show: CSI (colours, erasing), OSC up to BEL or ESC \
# (hyperlinks), and ESC with intermediate bytes and a final byte.
ESCAPE = re.compile(r"\x1b(?:\[[0-?]*[ -/]*[@-~]|\][^\x00-\x1f]*(?:\x07|\x1b\\)|[ -/]*[0-~])")


class Terminal(pyte.HistoryScreen):
    """pyte with the right margin of the common terminals: a wide character that does not fit
    starts the next row, and a combining mark after a full row joins its last character.
    A row that the margin continued on the next one is marked with the columns it holds."""

    def draw(self, data):
        for char in data:
            width = wcwidth(char)
            full = self.cursor.x == self.columns
            if width == 0 and full and unicodedata.combining(char):
                self.combine_with_last_column(char)
                continue
            if (full or (width == 2 and self.cursor.x == self.columns - 1)) and \
                    modes.DECAWM in self.mode:
                self.buffer[self.cursor.y].continued_after = self.cursor.x
                self.carriage_return()
                self.linefeed()
            super().draw(char)

    def combine_with_last_column(self, mark):
        line = self.buffer[self.cursor.y]
        last = line[self.columns - 1]
        line[self.columns - 1] = last._replace(
            data=unicodedata.normalize("NFC", last.data + mark))

    def all_rows(self):
        return list(self.history.top) + [self.buffer[y] for y in range(self.lines)]


def cells(row, count):
    return "".join(row[x].data for x in range(count))  # a wide character's second cell is ""


def row_text(row, columns):
    return cells(row, columns).rstrip(" ")


def screen_text(terminal, prompt_rows):
    """The lines of the scrollback and the screen: rows the margin continued are joined, the
    blanks after a line's last character dropped, the empty rows below the last line too.
    A line ends in a vertical tab where the next row held a prompt."""
    text, joined = "", ""
    for number, row in enumerate(terminal.all_rows()):
        held = getattr(row, "continued_after", None)
        if held is not None:
            joined += cells(row, held)
            continue
        end = "\v" if number + 1 in prompt_rows else "\n"
        text += (joined + cells(row, terminal.columns)).rstrip(" ") + end
        joined = ""
    return text.rstrip("\n\v")


def shown_lines(text):
    """The lines of a text as a terminal shows them: no escape sequences, combining marks
    composed with their letters (as pyte keeps them), no blanks, tabs or CR at the end."""
    shown = unicodedata.normalize("NFC", ESCAPE.sub("", text))
    lines = [line.rstrip(" \t\r") for line in shown.split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


def line_pattern(line):
    """What one line of the text may look like on the screen: a tab is the blanks the emulator
    moves over, up to the next tab stop or the right margin. The pager may end a row early
    where it stops (a vertical tab) or before a tab, whose columns count from a row's start,
    and the blanks before such a break are not kept; it adds no empty row."""
    last_tab = line.rfind("\t")
    pattern = ""
    for number, char in enumerate(line):
        if number:
            pattern += "[\n\v]?" if number <= last_tab else "\v?"
        if char == "\t":
            pattern += " *"
        elif char == " ":
            pattern += "(?: |(?=[\n\v]))"
        else:
            pattern += re.escape(char)
    return re.compile(pattern + r"(?=[\n\v]|\Z)")


def mismatch(shown, expected):
    """Where the screen's lines first part from the expected ones, or None."""
    at = 0
    for number, line in enumerate(expected):
        found = line_pattern(line).match(shown, at)
        if found is None:
            return (f"line {number + 1} of the banner and text is not where it belongs:\n"
                    f"  expected {line!r}\n  shown    {following(shown, at)} (the next lines)")
        at = found.end() + 1
    if at <= len(shown):
        return f"after the text the screen shows more: {following(shown, at)}"
    return None


def following(shown, at):
    return re.split("[\n\v]", shown[at:])[:3]


def picture(terminal, title):
    rows = [f"{y:2} |{row_text(terminal.buffer[y], terminal.columns)}"
            for y in range(terminal.lines)]
    return "\n".join([f"{title} ({len(terminal.history.top)} rows above in the scrollback,"
                      f" cursor at row {terminal.cursor.y}, column {terminal.cursor.x}):"]
                     + rows)


def check_stop(terminal, first_row, prompt):
    """Faults at a stop: `first_row` (counted from the top of the scrollback) is the row on
    which the output since the previous stop began."""
    faults = []
    scrolled_off = len(terminal.history.top) - first_row
    if scrolled_off > 0:
        faults.append(f"{scrolled_off} of the rows written since the previous stop have"
                      " scrolled off the screen")
    cursor = terminal.cursor
    shown = row_text(terminal.buffer[cursor.y], terminal.columns)
    if shown != prompt or cursor.x != 0:
        faults.append(f"the cursor's row shows {shown!r}, the cursor at column {cursor.x}:"
                      f" not the prompt {prompt!r} alone with the cursor before it")
    return faults


def main(columns, banner_path, text_path, terminal_path, stops):
    with open(banner_path, "rb") as file:
        banner = file.read().decode()
    with open(text_path, "rb") as file:
        text = file.read().decode()
    with open(terminal_path, "rb") as file:
        output = file.read()

    terminal = Terminal(columns, ROWS, history=100000)
    stream = pyte.ByteStream(terminal)
    reports = []
    first_row = banner.count("\n")  # at the first stop the banner may have scrolled off
    drawn = 0
    prompt_rows = set()
    for number, stop in enumerate(stops, 1):
        stream.feed(output[drawn:stop])
        drawn = stop
        prompt = COMPLETE if number == len(stops) else MORE
        faults = check_stop(terminal, first_row, prompt)
        if faults:
            reports.append("\n".join([f"at stop {number}:"] + faults
                                     + [picture(terminal, "the screen")]))
        first_row = len(terminal.history.top) + terminal.cursor.y
        prompt_rows.add(first_row)
    stream.feed(output[drawn:])

    fault = mismatch(screen_text(terminal, prompt_rows), shown_lines(banner + text))
    if fault is not None:
        reports.append("\n".join(["at the end: " + fault, picture(terminal, "the screen")]))
    print("\n\n".join(reports))
    return 1 if reports else 0


if __name__ == "__main__":
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    sys.exit(main(int(sys.argv[1]), *sys.argv[2:5], [int(stop) for stop in sys.argv[5:]]))
