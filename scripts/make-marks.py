#!/usr/bin/python3
# Draws the editor's marks into ui/assets (run by hand; needs Debian's
# python3-fonttools). The wordmark is the word "Vantrel" outlined from the
# embedded Anybody fonts, its letters in alternating weights, baseline at
# y 0; the credit is a maker's mark of plain geometry. Light and dark files
# differ only in their fill.
import os
from fontTools.ttLib import TTFont
from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.pens.boundsPen import BoundsPen

root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
fonts = {w: TTFont(os.path.join(root, "fonts", f"Anybody-{n}-{w}.ttf"))
         for w, n in ((500, "Medium"), (600, "SemiBold"), (700, "Bold"))}

WORD = [("V", 700), ("a", 500), ("n", 600), ("t", 700), ("r", 500), ("e", 600), ("l", 700)]
VIEWBOX = (1.03, -19.64, 204.3, 19.85)
CREDIT_VIEWBOX = (7.02, -135.14, 623.51, 173.71)


def outline_word():
    """The word's outline in font units, y up, and its bounds."""
    bounds = BoundsPen(None)
    x = 0.0
    for letter, weight in WORD:
        font = fonts[weight]
        glyph_set = font.getGlyphSet()
        name = font.getBestCmap()[ord(letter)]
        glyph_set[name].draw(TransformPen(bounds, (1, 0, 0, 1, x, 0)))
        x += glyph_set[name].width
    return bounds.bounds


def wordmark_path():
    # Cap height fills the viewBox; the letters are spaced out to its width.
    x0, y0, x1, y1 = outline_word()
    vx, vy, vw, vh = VIEWBOX
    scale = -vy / y1
    tracking = (vw / scale - (x1 - x0)) / (len(WORD) - 1)
    pen = SVGPathPen(None, ntos=lambda v: f"{v:.2f}".rstrip("0").rstrip("."))
    x = 0.0
    for index, (letter, weight) in enumerate(WORD):
        x += tracking if index > 0 else 0.0
        font = fonts[weight]
        glyph_set = font.getGlyphSet()
        name = font.getBestCmap()[ord(letter)]
        # Font units (y up) into the viewBox (y down, baseline at 0).
        transform = (scale, 0, 0, -scale, vx + (x - x0) * scale, 0)
        glyph_set[name].draw(TransformPen(pen, transform))
        x += glyph_set[name].width
    return pen.getCommands()


def credit_path():
    # A square seal with a V cut from it, and a rule with three beads:
    # plain geometry inside the credit's viewBox.
    x, y, w, h = CREDIT_VIEWBOX
    s = h - 20
    top = y + 10
    seal = (f"M{x + 10:.2f} {top:.2f}h{s:.2f}v{s:.2f}h{-s:.2f}z"
            f"M{x + 10 + s * 0.18:.2f} {top + s * 0.2:.2f}"
            f"l{s * 0.32:.2f} {s * 0.62:.2f}l{s * 0.32:.2f} {-s * 0.62:.2f}"
            f"h{-s * 0.14:.2f}l{-s * 0.18:.2f} {s * 0.36:.2f}l{-s * 0.18:.2f} {-s * 0.36:.2f}z")
    rule_x = x + 10 + s + 40
    rule_w = x + w - 10 - rule_x
    rule_y = top + s / 2 - 6
    rule = f"M{rule_x:.2f} {rule_y:.2f}h{rule_w:.2f}v12h{-rule_w:.2f}z"
    beads = "".join(
        f"M{rule_x + rule_w * t - 22:.2f} {rule_y + 6:.2f}a22 22 0 1 1 44 0a22 22 0 1 1 -44 0z"
        for t in (0.2, 0.5, 0.8))
    return seal + rule + beads


def write(name, path, fill, viewbox, label):
    vx, vy, vw, vh = viewbox
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="{vx} {vy} {vw} {vh}" '
            f'width="{vw}" height="{vh}" role="img" aria-label="{label}">'
            f'<title>{label}</title><path d="{path}" fill="{fill}"/></svg>\n')
    with open(os.path.join(root, "ui", "assets", name), "w") as f:
        f.write(text)


word = wordmark_path()
write("wordmark-header.svg", word, "#0C0C0B", VIEWBOX, "Vantrel")
write("wordmark-header-dark.svg", word, "#ECEBE6", VIEWBOX, "Vantrel")
credit = credit_path()
write("credit.svg", credit, "#5F5E59", CREDIT_VIEWBOX, "Made by Vantrel")
write("credit-dark.svg", credit, "#8A8983", CREDIT_VIEWBOX, "Made by Vantrel")
