#!/usr/bin/env python3
"""Draws the program's button, check-box and icon pictures into resources/.

Run once by hand when a picture changes; the PNGs are committed. Shapes are
drawn at 4x and averaged down for smooth edges. Masks are grey pictures:
black opaque, white transparent.
"""
import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling factor


def png(path, w, h, rgba):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw.extend(rgba[y * w * 4:(y + 1) * w * 4])

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


class Canvas:
    """Coverage canvas at SS x resolution; shapes paint (colour, coverage)."""

    def __init__(self, w, h, bg=(255, 255, 255, 0)):
        self.w, self.h = w, h
        self.px = [list(bg) for _ in range(w * h * SS * SS)]

    def _put(self, x, y, c):
        if 0 <= x < self.w * SS and 0 <= y < self.h * SS:
            p = self.px[y * self.w * SS + x]
            a = c[3] / 255.0
            for i in range(3):
                p[i] = c[i] * a + p[i] * (1 - a) if p[3] else c[i]
            p[3] = max(p[3], c[3]) if p[3] else c[3]

    def fill(self, inside, c):
        for y in range(self.h * SS):
            fy = (y + 0.5) / SS
            for x in range(self.w * SS):
                if inside((x + 0.5) / SS, fy):
                    self._put(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        self.fill(lambda x, y: x0 <= x < x1 and y0 <= y < y1, c)

    def circle(self, cx, cy, r, c):
        self.fill(lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r, c)

    def ring(self, cx, cy, r0, r1, c):
        self.fill(lambda x, y: r0 * r0 <= (x - cx) ** 2 + (y - cy) ** 2 <= r1 * r1, c)

    def poly(self, pts, c):
        def inside(x, y):
            n, hit = len(pts), False
            for i in range(n):
                (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % n]
                if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
                    hit = not hit
            return hit
        self.fill(inside, c)

    def line(self, x0, y0, x1, y1, width, c):
        dx, dy = x1 - x0, y1 - y0
        ln = math.hypot(dx, dy) or 1.0

        def inside(x, y):
            t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (ln * ln)))
            px, py = x0 + t * dx, y0 + t * dy
            return math.hypot(x - px, y - py) <= width / 2
        self.fill(inside, c)

    def rgba(self):
        out = bytearray()
        for y in range(self.h):
            for x in range(self.w):
                acc = [0.0, 0.0, 0.0, 0.0]
                for sy in range(SS):
                    row = (y * SS + sy) * self.w * SS
                    for sx in range(SS):
                        p = self.px[row + x * SS + sx]
                        a = p[3]
                        acc[0] += p[0] * a
                        acc[1] += p[1] * a
                        acc[2] += p[2] * a
                        acc[3] += a
                n = SS * SS
                a = acc[3] / n
                if acc[3] > 0:
                    out.extend([int(acc[0] / acc[3] + .5), int(acc[1] / acc[3] + .5), int(acc[2] / acc[3] + .5), int(a + .5)])
                else:
                    out.extend([255, 255, 255, 0])
        return out


def save(name, canvas, mask_name=None, opaque=True):
    data = canvas.rgba()
    out = os.path.join(OUT, name)
    if mask_name:
        # The picture itself is opaque on white; its mask carries the shape.
        pic = bytearray()
        mask = bytearray()
        for i in range(0, len(data), 4):
            a = data[i + 3] / 255.0
            for k in range(3):
                pic.append(int(data[i + k] * a + 255 * (1 - a) + .5))
            pic.append(255)
            g = int(255 * (1 - a) + .5)
            mask.extend([g, g, g, 255])
        png(out, canvas.w, canvas.h, pic)
        png(os.path.join(OUT, mask_name), canvas.w, canvas.h, mask)
    else:
        png(out, canvas.w, canvas.h, data)


BLUE = (40, 110, 200, 255)
DARK = (50, 60, 75, 255)
GREY = (120, 128, 140, 255)
WHITE = (255, 255, 255, 255)
GREEN = (50, 150, 80, 255)
ORANGE = (225, 120, 40, 255)


def arrow(direction):
    c = Canvas(32, 32)
    c.circle(16, 16, 14, BLUE)
    if direction < 0:
        c.poly([(20, 8), (20, 24), (9, 16)], WHITE)
    else:
        c.poly([(12, 8), (12, 24), (23, 16)], WHITE)
    return c


def save_icon():
    c = Canvas(32, 32)
    c.rect(4, 4, 28, 28, DARK)
    c.rect(9, 4, 23, 12, (200, 205, 215, 255))
    c.rect(18, 5, 21, 11, DARK)
    c.rect(8, 16, 24, 28, WHITE)
    c.rect(10, 19, 22, 20, GREY)
    c.rect(10, 22, 22, 23, GREY)
    return c


def skip(direction):
    c = Canvas(16, 16)
    if direction < 0:
        c.poly([(8, 3), (8, 13), (2, 8)], DARK)
        c.poly([(14, 3), (14, 13), (8, 8)], DARK)
    else:
        c.poly([(2, 3), (2, 13), (8, 8)], DARK)
        c.poly([(8, 3), (8, 13), (14, 8)], DARK)
    return c


def checkbox(kind):
    c = Canvas(14, 14)
    c.rect(0, 0, 14, 14, GREY)
    c.rect(1, 1, 13, 13, WHITE)
    if kind == "T":
        c.line(3.5, 7.5, 6, 10.5, 2.0, BLUE)
        c.line(6, 10.5, 11, 3.5, 2.0, BLUE)
    elif kind == "TF":
        c.rect(3, 6, 11, 8, BLUE)
    return c


def image_icon():
    c = Canvas(16, 16)
    c.rect(1, 2, 15, 14, DARK)
    c.rect(2, 3, 14, 13, (170, 210, 240, 255))
    c.poly([(2, 13), (6, 7), (10, 13)], GREEN)
    c.poly([(7, 13), (11, 8), (14, 13)], (70, 170, 100, 255))
    c.circle(11, 5.5, 1.5, (250, 210, 60, 255))
    return c


def album_icon():
    c = Canvas(16, 16)
    c.rect(2, 1, 14, 15, (150, 90, 50, 255))
    c.rect(3, 2, 13, 14, (190, 125, 70, 255))
    c.rect(5, 4, 11, 9, WHITE)
    c.rect(6, 5, 10, 8, (120, 170, 220, 255))
    c.rect(2, 1, 4, 15, (120, 70, 40, 255))
    return c


# The toolbar pictures are solid: a light tile carries each drawing, and no
# part of it is as light as the button's shape rule takes for transparent
# (all three channels 245 or more), so the whole visible icon takes the click
# and shows the darker mouse-over and pressed looks.
TILE = (226, 231, 238, 255)
TILE_EDGE = (196, 204, 214, 255)
PAPER = (240, 244, 250, 255)


def tile(c):
    def rounded(x0, y0, x1, y1, r):
        def inside(x, y):
            if not (x0 <= x < x1 and y0 <= y < y1):
                return False
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
        return inside
    c.fill(rounded(0, 0, 32, 32, 7), TILE_EDGE)
    c.fill(rounded(1, 1, 31, 31, 6), TILE)


def toolbar(kind):
    c = Canvas(32, 32)
    tile(c)
    if kind == "copy":
        c.rect(5, 3, 21, 23, GREY)
        c.rect(6, 4, 20, 22, PAPER)
        c.rect(11, 9, 27, 29, BLUE)
        c.rect(12, 10, 26, 28, PAPER)
        c.line(19, 13, 19, 24, 2.5, GREEN)
        c.poly([(14.5, 20), (23.5, 20), (19, 26)], GREEN)
    elif kind == "eject":
        c.poly([(16, 5), (28, 19), (4, 19)], DARK)
        c.rect(4, 23, 28, 27, DARK)
    elif kind == "refresh":
        c.ring(16, 16, 8, 12, GREEN)
        c.fill(lambda x, y: x >= 16 and y <= 16 and 64 <= (x - 16) ** 2 + (y - 16) ** 2 <= 144, TILE)
        c.fill(lambda x, y: x >= 16 and y <= 16 and (x - 16) ** 2 + (y - 16) ** 2 <= 144 and (x - 16) ** 2 + (y - 16) ** 2 >= 64 and y > 16 - (x - 16) * 0.2, GREEN)
        c.poly([(14, 1), (22, 6), (14, 11)], GREEN)
    elif kind == "setting":
        for i in range(8):
            a = i * math.pi / 4
            c.line(16, 16, 16 + 13 * math.cos(a), 16 + 13 * math.sin(a), 5, GREY)
        c.circle(16, 16, 10, GREY)
        c.circle(16, 16, 4.5, TILE)
    return c


def iconback():
    c = Canvas(128, 128)
    c.circle(64, 64, 60, (30, 80, 150, 255))
    c.circle(64, 64, 54, (60, 130, 210, 255))
    c.rect(30, 44, 98, 92, DARK)
    c.rect(48, 36, 80, 46, DARK)
    c.circle(64, 68, 19, (200, 210, 225, 255))
    c.circle(64, 68, 13, (40, 50, 70, 255))
    c.circle(59, 63, 4, (230, 235, 245, 255))
    c.rect(84, 50, 92, 56, ORANGE)
    return c


if __name__ == "__main__":
    OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources")
    os.makedirs(OUT, exist_ok=True)
    save("back_32.png", arrow(-1), "back_32_mask.png")
    save("forwd_32.png", arrow(1), "forwd_32_mask.png")
    save("save_32.png", save_icon(), "save_32_mask.png")
    save("skipb_16.png", skip(-1), "skipb_16_mask.png")
    save("skipf_16.png", skip(1), "skipf_16_mask.png")
    save("CheckBoxF.png", checkbox("F"), "CheckBoxF_Mask.png")
    save("CheckBoxT.png", checkbox("T"), "CheckBoxT_Mask.png")
    save("CheckBoxTF.png", checkbox("TF"))
    save("image_16.png", image_icon(), "image_16_mask.png")
    save("photoalbum_16.png", album_icon(), "photoalbum_16_mask.png")
    save("Copy Button.png", toolbar("copy"))
    save("Eject Button.png", toolbar("eject"))
    save("Refresh Button.png", toolbar("refresh"))
    save("Setting Button.png", toolbar("setting"))
    save("iconback.png", iconback(), "iconbackMask.png")
