"""Checks a screenshot of a host window holding the editor: the editor's
paper ground spans a 1.6 : 1 area (or more, where the window is another
shape), and both right-hand corner controls are drawn inside the window:
Bypass near the canvas's top right, the theme switch near its bottom right.
Usage: editor_in_window.py SHOT.png WIDTHxHEIGHT"""
import subprocess
import sys

PAPER, INK = (0xEC, 0xEB, 0xE6), (0x0C, 0x0C, 0x0B)

shot, asked = sys.argv[1], sys.argv[2]
ppm = subprocess.run(["convert", shot, "ppm:-"], check=True, capture_output=True).stdout
header, rest = ppm.split(b"\n", 1)
width, height = (int(v) for v in rest.split(b"\n", 1)[0].split())
pixels = rest.split(b"\n", 2)[2]
at = lambda x, y: tuple(pixels[3 * (y * width + x): 3 * (y * width + x) + 3])

# The area of paper: the rows and columns where the ground appears.
rows = [y for y in range(height) if at(width // 2, y) == PAPER or at(width - 3, y) == PAPER]
top, bottom = min(rows), max(rows) + 1
area_width, area_height = width, bottom - top
scale = min(area_width / 960, area_height / 600, 2.0)
canvas_w, canvas_h = 960 * scale, 600 * scale
left = (area_width - canvas_w) / 2
upper = top + (area_height - canvas_h) / 2

def ink_near(cx, cy, radius):
    for y in range(int(cy - radius), int(cy + radius)):
        for x in range(int(cx - radius), int(cx + radius)):
            if 0 <= x < width and 0 <= y < height and at(x, y) == INK:
                return True
    return False

# Bypass sits at (920, 28) of the canvas, the theme switch at about (890, 573).
problems = []
for name, (cx, cy) in {"Bypass": (920, 28), "the theme switch": (890, 573)}.items():
    x, y = left + cx * scale, upper + cy * scale
    if not (0 <= x < width and 0 <= y < height) or not ink_near(x, y, 12 * scale):
        problems.append(f"{name} is not drawn at ({x:.0f}, {y:.0f})")
if bottom - top < canvas_h - 2:
    problems.append(f"the editor's area is {area_width} x {area_height}, less than its canvas {canvas_w:.0f} x {canvas_h:.0f}")

if problems:
    print(f"window {asked} ({width} x {height} shot): " + "; ".join(problems))
    sys.exit(1)
print(f"window {asked}: the whole canvas shows at {scale:.3f}, corner controls inside")
