"""Reads the horizontal sliders of a GTK window's screenshot as the share of
each track that is filled (the theme's blue before the handle, grey after
it), and compares them with the expected shares, in any order: the host
lists its controls in an order of its own, not always the same.
Usage: slider_shares.py SHOT.png NAME SHARE..."""
import subprocess
import sys

FILLED, EMPTY = (53, 132, 228), (225, 222, 219)
TOLERANCE = 0.04   # the handle's own width hides about 3 % of the track

shot, name, expected = sys.argv[1], sys.argv[2], [float(v) for v in sys.argv[3:]]
ppm = subprocess.run(["convert", shot, "ppm:-"], check=True, capture_output=True).stdout
_, size, _, pixels = ppm.split(b"\n", 3)
width, height = (int(v) for v in size.split())
at = lambda x, y: tuple(pixels[3 * (y * width + x): 3 * (y * width + x) + 3])

# A track row: a long run of filled and empty pixels across the right half.
shares, last_row = [], -10
for y in range(height):
    row = [at(x, y) for x in range(width // 3, width)]
    filled, empty = row.count(FILLED), row.count(EMPTY)
    if filled + empty > width // 3 and y > last_row + 4:
        shares.append(filled / (filled + empty))
    if filled + empty > width // 3:
        last_row = y

if len(shares) != len(expected) or any(abs(a - b) > TOLERANCE for a, b in zip(sorted(shares), sorted(expected))):
    print(f"{name}: the generic controls read {[round(s, 2) for s in shares]}, expected {expected}")
    sys.exit(1)
print(f"{name}: the generic controls read {[round(s, 2) for s in shares]}")
