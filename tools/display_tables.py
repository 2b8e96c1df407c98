#!/usr/bin/env python3
"""Writes src/display_utilities/display_tables.cpp: the three fonts and the bitmaps of the
drawing layer. The 5 x 7 font, the big zero and the 4 x 5 font are drawn by hand (below); the
7 x 7 font is made bold from the 5 x 7 one, with the glyphs that came out badly drawn by hand
in PIXELS_7X7 and OVERRIDES_7X7; the other big digits are strokes at the big zero's weight;
the note and the picture are made from shapes and the 5 x 7 font.

    tools/display_tables.py > src/display_utilities/display_tables.cpp
"""

# Characters 0x20 to 0x7F, five column bytes each, bit 0 the top row.
FONT_5X7 = [
    [0x00, 0x00, 0x00, 0x00, 0x00],
    [0x00, 0x00, 0x5F, 0x00, 0x00],
    [0x00, 0x03, 0x00, 0x03, 0x00],
    [0x14, 0x7F, 0x14, 0x7F, 0x14],
    [0x24, 0x2A, 0x7F, 0x2A, 0x12],
    [0x23, 0x13, 0x08, 0x64, 0x62],
    [0x36, 0x49, 0x55, 0x22, 0x50],
    [0x00, 0x05, 0x03, 0x00, 0x00],
    [0x00, 0x1C, 0x22, 0x41, 0x00],
    [0x00, 0x41, 0x22, 0x1C, 0x00],
    [0x14, 0x08, 0x3E, 0x08, 0x14],
    [0x08, 0x08, 0x3E, 0x08, 0x08],
    [0x00, 0x50, 0x30, 0x00, 0x00],
    [0x08, 0x08, 0x08, 0x08, 0x08],
    [0x00, 0x60, 0x60, 0x00, 0x00],
    [0x20, 0x10, 0x08, 0x04, 0x02],
    [0x3E, 0x51, 0x49, 0x45, 0x3E],
    [0x00, 0x42, 0x7F, 0x40, 0x00],
    [0x42, 0x61, 0x51, 0x49, 0x46],
    [0x21, 0x41, 0x45, 0x4B, 0x31],
    [0x18, 0x14, 0x12, 0x7F, 0x10],
    [0x27, 0x45, 0x45, 0x45, 0x39],
    [0x3C, 0x4A, 0x49, 0x49, 0x30],
    [0x01, 0x71, 0x09, 0x05, 0x03],
    [0x36, 0x49, 0x49, 0x49, 0x36],
    [0x06, 0x49, 0x49, 0x29, 0x1E],
    [0x00, 0x36, 0x36, 0x00, 0x00],
    [0x00, 0x56, 0x36, 0x00, 0x00],
    [0x08, 0x14, 0x22, 0x41, 0x00],
    [0x14, 0x14, 0x14, 0x14, 0x14],
    [0x00, 0x41, 0x22, 0x14, 0x08],
    [0x02, 0x01, 0x51, 0x09, 0x06],
    [0x32, 0x49, 0x79, 0x41, 0x3E],
    [0x7E, 0x11, 0x11, 0x11, 0x7E],
    [0x7F, 0x49, 0x49, 0x49, 0x36],
    [0x3E, 0x41, 0x41, 0x41, 0x22],
    [0x7F, 0x41, 0x41, 0x22, 0x1C],
    [0x7F, 0x49, 0x49, 0x49, 0x41],
    [0x7F, 0x09, 0x09, 0x09, 0x01],
    [0x3E, 0x41, 0x49, 0x49, 0x7A],
    [0x7F, 0x08, 0x08, 0x08, 0x7F],
    [0x00, 0x41, 0x7F, 0x41, 0x00],
    [0x20, 0x40, 0x41, 0x3F, 0x01],
    [0x7F, 0x08, 0x14, 0x22, 0x41],
    [0x7F, 0x40, 0x40, 0x40, 0x40],
    [0x7F, 0x02, 0x0C, 0x02, 0x7F],
    [0x7F, 0x04, 0x08, 0x10, 0x7F],
    [0x3E, 0x41, 0x41, 0x41, 0x3E],
    [0x7F, 0x09, 0x09, 0x09, 0x06],
    [0x3E, 0x41, 0x51, 0x21, 0x5E],
    [0x7F, 0x09, 0x19, 0x29, 0x46],
    [0x46, 0x49, 0x49, 0x49, 0x31],
    [0x01, 0x01, 0x7F, 0x01, 0x01],
    [0x3F, 0x40, 0x40, 0x40, 0x3F],
    [0x1F, 0x20, 0x40, 0x20, 0x1F],
    [0x3F, 0x40, 0x38, 0x40, 0x3F],
    [0x63, 0x14, 0x08, 0x14, 0x63],
    [0x07, 0x08, 0x70, 0x08, 0x07],
    [0x61, 0x51, 0x49, 0x45, 0x43],
    [0x00, 0x7F, 0x41, 0x41, 0x00],
    [0x02, 0x04, 0x08, 0x10, 0x20],
    [0x00, 0x41, 0x41, 0x7F, 0x00],
    [0x04, 0x02, 0x01, 0x02, 0x04],
    [0x40, 0x40, 0x40, 0x40, 0x40],
    [0x00, 0x01, 0x02, 0x04, 0x00],
    [0x20, 0x54, 0x54, 0x54, 0x78],
    [0x7F, 0x48, 0x44, 0x44, 0x38],
    [0x38, 0x44, 0x44, 0x44, 0x00],
    [0x38, 0x44, 0x44, 0x48, 0x7F],
    [0x38, 0x54, 0x54, 0x54, 0x18],
    [0x08, 0x7E, 0x09, 0x01, 0x02],
    [0x0C, 0x52, 0x52, 0x52, 0x3E],
    [0x7F, 0x08, 0x04, 0x04, 0x78],
    [0x00, 0x44, 0x7D, 0x40, 0x00],
    [0x20, 0x40, 0x44, 0x3D, 0x00],
    [0x7F, 0x10, 0x28, 0x44, 0x00],
    [0x00, 0x41, 0x7F, 0x40, 0x00],
    [0x7C, 0x04, 0x18, 0x04, 0x78],
    [0x7C, 0x08, 0x04, 0x04, 0x78],
    [0x38, 0x44, 0x44, 0x44, 0x38],
    [0x7C, 0x14, 0x14, 0x14, 0x08],
    [0x08, 0x14, 0x14, 0x18, 0x7C],
    [0x7C, 0x08, 0x04, 0x04, 0x08],
    [0x48, 0x54, 0x54, 0x54, 0x20],
    [0x04, 0x3F, 0x44, 0x40, 0x20],
    [0x3C, 0x40, 0x40, 0x20, 0x7C],
    [0x1C, 0x20, 0x40, 0x20, 0x1C],
    [0x3C, 0x40, 0x30, 0x40, 0x3C],
    [0x44, 0x28, 0x10, 0x28, 0x44],
    [0x0C, 0x50, 0x50, 0x50, 0x3C],
    [0x44, 0x64, 0x54, 0x4C, 0x44],
    [0x00, 0x08, 0x36, 0x41, 0x00],
    [0x00, 0x00, 0x7F, 0x00, 0x00],
    [0x00, 0x41, 0x36, 0x08, 0x00],
    [0x10, 0x08, 0x08, 0x10, 0x08],
    [0x00, 0x00, 0x02, 0x05, 0x02]
]

# The big zero, 25 columns x 32 rows in four bands of 8 rows.
NUMBER_0 = [0x00, 0x00, 0x80, 0xE0, 0xF0, 0xF8, 0xFC, 0xFC, 0xFC, 0xFE, 0xFE, 0xFE, 0x7E, 0xFE, 0xFE, 0xFE, 0xFC, 0xFC, 0xF8, 0xF8, 0xF0, 0xE0, 0x80, 0x00, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01, 0x07, 0x0F, 0x1F, 0x3F, 0x3F, 0x7F, 0x7F, 0x7F, 0x7E, 0x7E, 0x7E, 0x7F, 0x7F, 0x3F, 0x3F, 0x3F, 0x1F, 0x0F, 0x07, 0x01, 0x00, 0x00]

# The 4 x 5 font: the glyphs the drawing layer's users were given as bytes, then every other
# one drawn in columns 1 to 3 as rows of pixels, top row first.
GIVEN_4X5 = {'A': [0x00, 0x1E, 0x05, 0x1E], '0': [0x00, 0x1E, 0x11, 0x0F], 0x7F: [0x00, 0x03, 0x03, 0x00]}
WIDE_4X5 = {'_': [0x10, 0x10, 0x10, 0x10], '~': [0x02, 0x01, 0x02, 0x01]}  # the two that use column 0
PIXELS_4X5 = {
' ': ['...','...','...','...','...'],
'!': ['.#.','.#.','.#.','...','.#.'],
'"': ['#.#','#.#','...','...','...'],
'#': ['#.#','###','#.#','###','#.#'],
'$': ['.##','##.','.#.','.##','##.'],
'%': ['#.#','..#','.#.','#..','#.#'],
'&': ['.#.','#.#','.#.','#.#','.##'],
"'": ['.#.','.#.','...','...','...'],
'(': ['..#','.#.','.#.','.#.','..#'],
')': ['#..','.#.','.#.','.#.','#..'],
'*': ['...','#.#','.#.','#.#','...'],
'+': ['...','.#.','###','.#.','...'],
',': ['...','...','...','.#.','#..'],
'-': ['...','...','###','...','...'],
'.': ['...','...','...','...','.#.'],
'/': ['..#','..#','.#.','#..','#..'],
'0': ['.##','#.#','#.#','#.#','##.'],
'1': ['.#.','##.','.#.','.#.','###'],
'2': ['##.','..#','.#.','#..','###'],
'3': ['##.','..#','.#.','..#','##.'],
'4': ['#.#','#.#','###','..#','..#'],
'5': ['###','#..','##.','..#','##.'],
'6': ['.##','#..','###','#.#','###'],
'7': ['###','..#','.#.','.#.','.#.'],
'8': ['###','#.#','###','#.#','###'],
'9': ['###','#.#','###','..#','##.'],
':': ['...','.#.','...','.#.','...'],
';': ['...','.#.','...','.#.','#..'],
'<': ['..#','.#.','#..','.#.','..#'],
'=': ['...','###','...','###','...'],
'>': ['#..','.#.','..#','.#.','#..'],
'?': ['##.','..#','.#.','...','.#.'],
'@': ['###','#.#','###','#..','.##'],
'A': ['.#.','#.#','###','#.#','#.#'],
'B': ['##.','#.#','##.','#.#','##.'],
'C': ['.##','#..','#..','#..','.##'],
'D': ['##.','#.#','#.#','#.#','##.'],
'E': ['###','#..','##.','#..','###'],
'F': ['###','#..','##.','#..','#..'],
'G': ['.##','#..','#.#','#.#','.##'],
'H': ['#.#','#.#','###','#.#','#.#'],
'I': ['###','.#.','.#.','.#.','###'],
'J': ['..#','..#','..#','#.#','.#.'],
'K': ['#.#','#.#','##.','#.#','#.#'],
'L': ['#..','#..','#..','#..','###'],
'M': ['#.#','###','###','#.#','#.#'],
'N': ['##.','#.#','#.#','#.#','#.#'],
'O': ['###','#.#','#.#','#.#','###'],
'P': ['##.','#.#','##.','#..','#..'],
'Q': ['.#.','#.#','#.#','##.','.##'],
'R': ['##.','#.#','##.','#.#','#.#'],
'S': ['.##','#..','.#.','..#','##.'],
'T': ['###','.#.','.#.','.#.','.#.'],
'U': ['#.#','#.#','#.#','#.#','###'],
'V': ['#.#','#.#','#.#','#.#','.#.'],
'W': ['#.#','#.#','###','###','#.#'],
'X': ['#.#','#.#','.#.','#.#','#.#'],
'Y': ['#.#','#.#','.#.','.#.','.#.'],
'Z': ['###','..#','.#.','#..','###'],
'[': ['##.','#..','#..','#..','##.'],
'\\': ['#..','#..','.#.','..#','..#'],
']': ['.##','..#','..#','..#','.##'],
'^': ['.#.','#.#','...','...','...'],
'`': ['#..','.#.','...','...','...'],
'a': ['...','##.','.##','#.#','.##'],
'b': ['#..','#..','##.','#.#','##.'],
'c': ['...','...','.##','#..','.##'],
'd': ['..#','..#','.##','#.#','.##'],
'e': ['...','.#.','###','#..','.##'],
'f': ['..#','.#.','###','.#.','.#.'],
'g': ['...','.##','#.#','.##','##.'],
'h': ['#..','#..','##.','#.#','#.#'],
'i': ['.#.','...','##.','.#.','###'],
'j': ['..#','...','..#','#.#','.#.'],
'k': ['#..','#.#','##.','##.','#.#'],
'l': ['##.','.#.','.#.','.#.','..#'],
'm': ['...','...','###','###','#.#'],
'n': ['...','...','##.','#.#','#.#'],
'o': ['...','...','.#.','#.#','.#.'],
'p': ['...','##.','#.#','##.','#..'],
'q': ['...','.##','#.#','.##','..#'],
'r': ['...','...','.##','#..','#..'],
's': ['...','.##','##.','..#','##.'],
't': ['.#.','###','.#.','.#.','..#'],
'u': ['...','...','#.#','#.#','.##'],
'v': ['...','...','#.#','#.#','.#.'],
'w': ['...','...','#.#','###','###'],
'x': ['...','...','#.#','.#.','#.#'],
'y': ['...','#.#','#.#','.#.','#..'],
'z': ['...','...','##.','.#.','.##'],
'{': ['.##','.#.','##.','.#.','.##'],
'|': ['.#.','.#.','.#.','.#.','.#.'],
'}': ['##.','.#.','.##','.#.','##.'],
}

# The 7 x 7 glyphs given as bytes, and those the bold derivation makes hard to read.
GIVEN_7X7 = {
    'A': [0x7C, 0x7E, 0x13, 0x13, 0x7E, 0x7C, 0x00], 'M': [0x7F, 0x7F, 0x0E, 0x1C, 0x0E, 0x7F, 0x7F],
    'g': [0x98, 0xBC, 0xA4, 0xA4, 0xF8, 0x7C, 0x04], 'j': [0x60, 0xE0, 0x80, 0x80, 0xFD, 0x7D, 0x00],
    0x7F: [0x00, 0x00, 0x07, 0x05, 0x07, 0x00, 0x00],
}
OVERRIDES_7X7 = {
    '_': [0x80] * 7, ' ': [0x00] * 7,
    '@': [0x3E, 0x41, 0x5D, 0x55, 0x5D, 0x51, 0x0E],  # a ring round a small a
    'm': [0x7C, 0x7C, 0x04, 0x7C, 0x04, 0x7C, 0x78],  # three legs, the middle one thin
    'y': [0x1C, 0xBC, 0xA0, 0xA0, 0xFC, 0x7C, 0x00],  # two arms and a tail, as g
    'w': [0x3C, 0x7C, 0x40, 0x38, 0x40, 0x7C, 0x3C],
}
# Glyphs that the bold derivation fills in or runs together, redrawn as rows of pixels, top row
# first: the quote's two ticks, the hash's open grid, a zero told from O by its dot, and W as an
# upturned M.
PIXELS_7X7 = {
    '"': ['.##.##.', '.##.##.', '.#..#..', '.......', '.......', '.......', '.......'],
    '#': ['.#..#..', '.#..#..', '######.', '.#..#..', '######.', '.#..#..', '.#..#..'],
    '$': ['...#...', '.#####.', '##.#...', '.#####.', '...#.##', '.#####.', '...#...'],
    '%': ['##....#', '##...##', '....##.', '...##..', '..##...', '.##..##', '##...##'],
    '&': ['.###...', '##.##..', '##.##..', '.###...', '##.##.#', '##..##.', '.###.##'],
    '*': ['...#...', '#..#..#', '.#.#.#.', '..###..', '.#.#.#.', '#..#..#', '...#...'],
    '0': ['..###..', '.##.##.', '##...##', '##.#.##', '##...##', '.##.##.', '..###..'],
    'Q': ['.####..', '##..##.', '##..##.', '##..##.', '##.###.', '##..##.', '.###.##'],
    'W': ['##...##', '##...##', '##.#.##', '#######', '#######', '###.###', '##...##'],
}
DESCENDERS = ',;pqy'


def key(k):
    return k if isinstance(k, int) else ord(k)


def column_bits(col, rows):
    return [(col >> r) & 1 for r in range(rows)]


def columns_of(rows):
    return [sum((row[x] == '#') << y for y, row in enumerate(rows)) for x in range(len(rows[0]))]


def font_4x5():
    out = [None] * 96
    for k, rows in PIXELS_4X5.items():
        out[key(k) - 0x20] = [0x00] + columns_of(rows)
    for k, v in list(WIDE_4X5.items()) + list(GIVEN_4X5.items()):
        out[key(k) - 0x20] = v
    assert all(g is not None for g in out), 'a 4 x 5 glyph is missing'
    return out


def font_7x7():
    out = []
    for i, g in enumerate(FONT_5X7):
        ch = chr(i + 0x20)
        g = [(c << 1) & 0xFF if ch in DESCENDERS else c for c in g]
        # Bold: each column ORed with the one on its left, one column wider.
        bold = [g[0]] + [g[k] | g[k - 1] for k in range(1, 5)] + [g[4], 0x00]
        out.append(bold)
    for k, rows in PIXELS_7X7.items():
        out[key(k) - 0x20] = columns_of(rows)
    for k, v in list(OVERRIDES_7X7.items()) + list(GIVEN_7X7.items()):
        out[key(k) - 0x20] = v
    return out


def icon_from_pixels(pixels, width, height):
    data = []
    for band in range(height // 8):
        for x in range(width):
            data.append(sum(pixels[band * 8 + n][x] << n for n in range(8)))
    return data


def glyph_pixel(g, x, y):
    return (g[x] >> y) & 1 if 0 <= x < len(g) and 0 <= y < 8 else 0


def arc(cx, cy, rx, ry, start, end, steps=24):
    """Points of an elliptic arc, angles in degrees counter-clockwise from the right, y down."""
    import math
    return [(cx + rx * math.cos(math.radians(start + (end - start) * i / steps)),
             cy - ry * math.sin(math.radians(start + (end - start) * i / steps))) for i in range(steps + 1)]


# The big digits' strokes as centre lines in the 25 x 32 cell, drawn with number_0's weight:
# its ring is about 7 pixels thick, its centre line runs at x 4.5 and 19.5, y 3.5 and 27.5.
L, R, T, B = 4.5, 19.5, 3.5, 27.5
BIG_DIGIT_STROKES = {
    1: [[(6.5, 10), (13.5, T), (13.5, B)]],
    2: [arc(12, 10, 7.5, 6.5, 170, -20) + [(L, B), (R + 0.5, B)]],
    3: [arc(12, 9.5, 7, 6, 160, -90) + arc(12, 21, 7.5, 6.5, 90, -160)],
    4: [[(15.5, T), (L, 19.5), (R + 1, 19.5)], [(16.5, 11), (16.5, B)]],
    5: [[(R, T), (L + 1, T), (L + 1, 14)], arc(12, 19.5, 7.5, 8, 140, -150)],
    6: [arc(12, 19.5, 7.5, 8, 0, 360), arc(13, 19.5, 8.5, 16, 180, 70)],
    7: [[(L, T), (R, T), (9.5, B)]],
    8: [arc(12, 9, 6.5, 5.5, 0, 360), arc(12, 21.5, 7.5, 6, 0, 360)],
    9: [arc(12, 12, 7.5, 8, 0, 360), arc(11, 12, 8.5, 16, 0, -95)],
}


def big_digit(d):
    """The digit's strokes at the weight of number_0: every pixel whose centre lies within 3.6
    pixels of a centre line."""
    def near(px, py, a, b):
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        t = 0 if dx == dy == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= 3.6 ** 2
    px = [[0] * 25 for _ in range(32)]
    for y in range(32):
        for x in range(25):
            for line in BIG_DIGIT_STROKES[d]:
                if any(near(x + 0.5, y + 0.5, line[i], line[i + 1]) for i in range(len(line) - 1)):
                    px[y][x] = 1
                    break
    return icon_from_pixels(px, 25, 32)


def music_note():
    w, h = 26, 32
    px = [[0] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            head = ((x - 8) / 7.5) ** 2 + ((y - 25) / 5.5) ** 2 <= 1
            stem = 14 <= x <= 16 and 2 <= y <= 25
            flag = 16 < x <= 24 and 2 + (x - 16) // 2 <= y <= 5 + (x - 16)
            px[y][x] = int(head or stem or flag)
    return icon_from_pixels(px, w, h)


def logo_1():
    px = [[0] * 128 for _ in range(64)]
    for x in range(128):
        px[0][x] = px[63][x] = 1
    for y in range(64):
        px[y][0] = px[y][127] = 1
    text, scale = 'NORVO', 4
    x0 = (128 - (len(text) * 6 - 1) * scale) // 2
    for i, ch in enumerate(text):
        g = FONT_5X7[ord(ch) - 0x20]
        for x in range(5 * scale):
            for y in range(7 * scale):
                if glyph_pixel(g, x // scale, y // scale):
                    px[18 + y][x0 + i * 6 * scale + x] = 1
    data = []
    for page in range(8):
        for x in range(128):
            data.append(sum(px[page * 8 + n][x] << n for n in range(8)))
    return data


def table(name, rows, per_line):
    flat = rows if isinstance(rows[0], int) else None
    lines = []
    if flat is None:
        for i, r in enumerate(rows):
            lines.append('    {' + ', '.join('0x%02X' % b for b in r) + '},  // 0x%02X' % (i + 0x20))
    else:
        for i in range(0, len(flat), per_line):
            lines.append('    ' + ', '.join('0x%02X' % b for b in flat[i:i + per_line]) + ',')
    return lines


def main():
    print('// The fonts and bitmaps of the drawing layer. Made by tools/display_tables.py: change them there.')
    print('#include "display_utilities.h"')
    print()
    for name, rows in (('font_4x5', font_4x5()), ('font_5x7', FONT_5X7), ('font_7x7', font_7x7())):
        print('const __u_int8 %s[96][%d] = {' % (name, len(rows[0])))
        print('\n'.join(table(name, rows, 0)))
        print('};')
        print()
    for d in range(10):
        data = NUMBER_0 if d == 0 else big_digit(d)
        print('const __u_int8 number_%d[100] = {' % d)
        print('\n'.join(table('', data, 25)))
        print('};')
    print()
    print('const __u_int8 music_note[104] = {')
    print('\n'.join(table('', music_note(), 26)))
    print('};')
    print()
    print('const __u_int8 logo_1[1024] = {')
    print('\n'.join(table('', logo_1(), 16)))
    print('};')


if __name__ == '__main__':
    main()
