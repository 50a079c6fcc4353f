# Writes the Quest boards and parameter files: one board per non-pattern stage of each
# world, shapes and goal areas chosen per stage, difficulty rising through the worlds.
# Stage times come from playing each board with the rules model (sim.py) as a person
# who taps one reasonable group every two seconds and uses no power-up.
# Usage: python3 gen.py OUT_FOLDER [SEEDS]  (the committed files are made with 200 seeds)
import math
import os
import random
import statistics
import sys

import pattern_sections
import sim

R, C = 12, 15
WORLDS = ['wood', 'fire', 'water', 'metal', 'aether']
WORLD_NAMES = ['Wood', 'Fire', 'Water', 'Metal', 'Aether']
STAGES = [1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 21, 22, 23, 24]
VGA_CELL = 28

# ---------------------------------------------------------------- shapes

def rect_cells(r0, c0, h, w):
    return {(r, c) for r in range(r0, r0 + h) for c in range(c0, c0 + w)
            if 0 <= r < R and 0 <= c < C}

def centred(h, w, top=None):
    r0 = (R - h) // 2 if top is None else top
    c0 = (C - w) // 2
    return r0, c0

def f_rect(h, w):
    r0, c0 = centred(h, w)
    return rect_cells(r0, c0, h, w)

def f_rounded(h, w, k):
    r0, c0 = centred(h, w)
    out = set()
    for r in range(h):
        for c in range(w):
            dr = min(r, h - 1 - r)
            dc = min(c, w - 1 - c)
            if dr + dc >= k:
                out.add((r0 + r, c0 + c))
    return out

def f_diamond(h, w, k):
    # corners cut harder than a rounded rectangle
    r0, c0 = centred(h, w)
    out = set()
    for r in range(h):
        for c in range(w):
            dr = min(r, h - 1 - r)
            dc = min(c, w - 1 - c)
            if dr * 2 + dc >= k:
                out.add((r0 + r, c0 + c))
    return out

def f_cross(h, w, band_h, band_w):
    r0, c0 = centred(h, w)
    out = set()
    br0 = r0 + (h - band_h) // 2
    bc0 = c0 + (w - band_w) // 2
    out |= rect_cells(br0, c0, band_h, w)
    out |= rect_cells(r0, bc0, h, band_w)
    return out

def f_ring(h, w, hole_r, hole_c, hh, hw):
    r0, c0 = centred(h, w)
    return rect_cells(r0, c0, h, w) - rect_cells(r0 + hole_r, c0 + hole_c, hh, hw)

def f_u(h, w, leg, base):
    r0, c0 = centred(h, w)
    out = rect_cells(r0 + h - base, c0, base, w)
    out |= rect_cells(r0, c0, h, leg)
    out |= rect_cells(r0, c0 + w - leg, h, leg)
    return out

def f_arch(h, w, leg, top):
    r0, c0 = centred(h, w)
    out = rect_cells(r0, c0, top, w)
    out |= rect_cells(r0, c0, h, leg)
    out |= rect_cells(r0, c0 + w - leg, h, leg)
    return out

def f_hourglass(h, w, waist):
    r0, c0 = centred(h, w)
    out = set()
    mid = (h - 1) / 2
    for r in range(h):
        t = abs(r - mid) / mid
        ww = int(round(waist + (w - waist) * t))
        cc = c0 + (w - ww) // 2
        out |= rect_cells(r0 + r, cc, 1, ww)
    return out

def f_stairs(h, w, step, rising):
    r0, c0 = centred(h, w)
    out = set()
    for c in range(w):
        cut = (c // step) if rising else ((w - 1 - c) // step)
        out |= rect_cells(r0 + cut, c0 + c, h - cut, 1)
    return out

def f_pillars(h, w, every, gap_top, gap_len):
    r0, c0 = centred(h, w)
    out = rect_cells(r0, c0, h, w)
    for c in range(c0 + every, c0 + w - 1, every + 1):
        out -= rect_cells(r0 + gap_top, c, gap_len, 1)
    return out

def f_shelves(h, w, rows, length):
    r0, c0 = centred(h, w)
    out = rect_cells(r0, c0, h, w)
    for i, rr in enumerate(rows):
        if i % 2 == 0:
            out -= rect_cells(r0 + rr, c0, 1, length)
        else:
            out -= rect_cells(r0 + rr, c0 + w - length, 1, length)
    return out

def f_holes(h, w, spacing, offset):
    r0, c0 = centred(h, w)
    out = rect_cells(r0, c0, h, w)
    for r in range(r0 + 1, r0 + h - 1):
        for c in range(c0 + 1, c0 + w - 1):
            if (r - r0 + offset) % spacing == 0 and (c - c0 + (r - r0) // spacing) % spacing == 0:
                out.discard((r, c))
    return out

def f_circle(h, w):
    r0, c0 = centred(h, w)
    out = set()
    cy, cx = (h - 1) / 2, (w - 1) / 2
    for r in range(h):
        for c in range(w):
            if ((r - cy) / (h / 2)) ** 2 + ((c - cx) / (w / 2)) ** 2 <= 1.0:
                out.add((r0 + r, c0 + c))
    return out

def f_zigzag(h, w, band, amp):
    r0, c0 = centred(h, w)
    out = set()
    for c in range(w):
        phase = c % (2 * amp)
        off = phase if phase < amp else 2 * amp - phase
        out |= rect_cells(r0 + off, c0 + c, band, 1)
    return out

def f_tee(h, w, top, stem):
    r0, c0 = centred(h, w)
    out = rect_cells(r0, c0, top, w)
    out |= rect_cells(r0, c0 + (w - stem) // 2, h, stem)
    return out

def f_trident(h, w, prong, top):
    r0, c0 = centred(h, w)
    out = rect_cells(r0 + h - top, c0, top, w)
    mid = c0 + (w - prong) // 2
    for cc in (c0, mid, c0 + w - prong):
        out |= rect_cells(r0, cc, h, prong)
    return out

def f_islands(h, w, gap, bridge_row):
    r0, c0 = centred(h, w)
    left = (w - gap) // 2
    out = rect_cells(r0, c0, h, left)
    out |= rect_cells(r0, c0 + left + gap, h, w - left - gap)
    if bridge_row is not None:
        out |= rect_cells(r0 + bridge_row, c0 + left, 2, gap)
    return out

def f_wave(h, w, amp):
    r0, c0 = centred(h, w)
    out = set()
    for c in range(w):
        t = int(round(amp * (1 + math.sin(c * 2 * math.pi / 7)) / 2))
        out |= rect_cells(r0 + t, c0 + c, h - amp, 1)
    return out

def f_funnel(h, w, bottom):
    r0, c0 = centred(h, w)
    out = set()
    for r in range(h):
        ww = int(round(w - (w - bottom) * r / (h - 1)))
        out |= rect_cells(r0 + r, c0 + (w - ww) // 2, 1, ww)
    return out

def f_frame(h, w, inner_h, inner_w):
    # a wide body with notches cut into the middle of each side
    r0, c0 = centred(h, w)
    out = rect_cells(r0, c0, h, w)
    out -= rect_cells(r0, c0 + (w - inner_w) // 2, 1, inner_w)
    out -= rect_cells(r0 + h - 1, c0 + (w - inner_w) // 2, 1, inner_w)
    out -= rect_cells(r0 + (h - inner_h) // 2, c0, inner_h, 1)
    out -= rect_cells(r0 + (h - inner_h) // 2, c0 + w - 1, inner_h, 1)
    return out

def mirror(cells):
    return {(r, C - 1 - c) for r, c in cells}

# ---------------------------------------------------------------- goal patterns

def goal_pattern(name, w, h):
    full = {(r, c) for r in range(h) for c in range(w)}
    if name == 'full':
        return full
    if name == 'corners':  # corners left out
        return full - {(0, 0), (0, w - 1), (h - 1, 0), (h - 1, w - 1)}
    if name == 'ring':
        return {(r, c) for r, c in full if r in (0, h - 1) or c in (0, w - 1)}
    if name == 'plus':
        return {(r, c) for r, c in full if r in (h // 2 - (h % 2 == 0), h // 2) or c == w // 2}
    if name == 'x':
        return {(r, c) for r, c in full if abs(c - r * (w - 1) / max(h - 1, 1)) < 1.0
                or abs(c - (h - 1 - r) * (w - 1) / max(h - 1, 1)) < 1.0}
    if name == 'checker':
        return {(r, c) for r, c in full if (r + c) % 2 == 0}
    if name == 'bars':
        return {(r, c) for r, c in full if c % 2 == 0}
    if name == 'stripes':
        return {(r, c) for r, c in full if r % 2 == 0}
    if name == 'h':
        return {(r, c) for r, c in full if c in (0, w - 1) or r == h // 2}
    if name == 'u':
        return {(r, c) for r, c in full if c in (0, w - 1) or r == h - 1}
    if name == 'arch':
        return {(r, c) for r, c in full if c in (0, w - 1) or r == 0}
    if name == 'zig':
        return {(r, c) for r, c in full if (c + r) % 3 != 2}
    if name == 'diamond':
        cy, cx = (h - 1) / 2, (w - 1) / 2
        return {(r, c) for r, c in full if abs(r - cy) / (h / 2) + abs(c - cx) / (w / 2) <= 1.0}
    raise ValueError(name)

# ---------------------------------------------------------------- stage table
# One row per stage: shape family and parameters, goal box (columns x rows), goal
# pattern, where the goal lies (top-left cell of the goal box), and the extras.

S = dict  # shorthand

W1 = [
    # The first lessons: a few taps on one colour group each.
    S(shape=('rect', 8, 9), goal=(4, 2, 'full', 3, 6)),
    S(shape=('rounded', 9, 11, 2), goal=(4, 3, 'full', 3, 6)),
    S(shape=('diamond', 10, 13, 4), goal=(4, 3, 'full', 3, 6)),
    S(shape=('cross', 10, 13, 6, 7), goal=(5, 3, 'corners', 3, 5)),
    S(shape=('circle', 11, 13), goal=(5, 4, 'corners', 4, 5)),
    S(shape=('u', 10, 13, 4, 5), goal=(5, 3, 'full', 6, 5)),
    S(shape=('arch', 11, 13, 4, 5), goal=(5, 4, 'diamond', 1, 5), colour_stones=[(8, 2), (8, 12)]),
    S(shape=('hourglass', 11, 13, 7), goal=(5, 4, 'full', 4, 5)),
    S(shape=('pillars', 11, 15, 4, 0, 4), goal=(5, 4, 'corners', 5, 5), pegs=[(3, 2), (3, 12)]),
    S(shape=('stairs', 11, 14, 3, True), goal=(5, 4, 'plus', 6, 6), pegs=[(7, 2), (8, 3)]),
    S(shape=('wave', 12, 15, 2), goal=(5, 4, 'full', 4, 5)),
    S(shape=('tee', 11, 15, 5, 7), goal=(5, 4, 'ring', 1, 5), pegs=[(6, 5), (6, 9)],
      colour_stones=[(8, 7)]),
    S(shape=('frame', 11, 15, 4, 5), goal=(5, 4, 'h', 4, 5)),
    S(shape=('zigzag', 12, 15, 9, 3), goal=(5, 4, 'corners', 4, 5), pegs=[(10, 2), (10, 12)]),
    S(shape=('funnel', 12, 15, 7), goal=(5, 4, 'full', 2, 5)),
    S(shape=('shelves', 11, 15, [3, 7], 4), goal=(5, 4, 'u', 3, 5), pegs=[(9, 1), (9, 13)]),
    S(shape=('trident', 12, 15, 3, 6), goal=(5, 4, 'bars', 6, 5)),
    S(shape=('islands', 11, 15, 1, 5), goal=(5, 4, 'arch', 3, 5), pegs=[(2, 7), (9, 7)]),
    S(shape=('holes', 11, 15, 4, 1), goal=(5, 4, 'checker', 4, 5)),
    S(shape=('ring', 12, 15, 8, 10, 2, 2), goal=(5, 4, 'full', 3, 5), pegs=[(9, 3), (9, 11), (10, 7)]),
]

W2 = [
    S(shape=('rounded', 11, 15, 2), goal=(5, 4, 'full', 3, 5), obsidian=[(10, 1), (10, 13)]),
    S(shape=('octagon', 12, 15), goal=(5, 4, 'corners', 2, 5), obsidian=[(11, 4), (11, 10)]),
    S(shape=('cross', 12, 15, 6, 9), goal=(5, 4, 'plus', 4, 5), obsidian=[(8, 0), (8, 14), (11, 7)]),
    S(shape=('u', 11, 15, 5, 5), goal=(5, 4, 'full', 6, 5), obsidian=[(4, 1), (4, 13)], pegs=[(7, 2), (7, 12)]),
    S(shape=('circle', 12, 15), goal=(5, 4, 'diamond', 4, 5), obsidian=[(10, 3), (10, 11)]),
    S(shape=('hourglass', 12, 15, 9), goal=(5, 4, 'x', 4, 5), obsidian=[(11, 1), (11, 13)], pegs=[(5, 3), (6, 11)]),
    S(shape=('stairs', 12, 15, 3, False), goal=(5, 4, 'corners', 6, 4), obsidian=[(11, 13), (11, 12)]),
    S(shape=('wave', 12, 15, 3), goal=(5, 4, 'zig', 4, 5), obsidian=[(10, 0), (10, 14)], pegs=[(8, 2), (8, 12)]),
    S(shape=('pillars', 12, 15, 3, 2, 5), goal=(5, 4, 'full', 4, 5), obsidian=[(11, 0), (11, 14)], layers3=2),
    S(shape=('diamond', 12, 15, 5), goal=(5, 4, 'ring', 4, 5), obsidian=[(9, 2), (9, 12)], pegs=[(3, 7)]),
    S(shape=('tee', 12, 15, 6, 9), goal=(5, 4, 'h', 1, 5), obsidian=[(11, 3), (11, 11)], layers3=3),
    S(shape=('funnel', 12, 15, 9), goal=(5, 4, 'corners', 3, 5), obsidian=[(11, 5), (11, 9)], pegs=[(6, 2), (6, 12)]),
    S(shape=('arch', 12, 15, 5, 5), goal=(5, 4, 'arch', 1, 5), obsidian=[(11, 1), (11, 13)], layers3=3),
    S(shape=('frame', 12, 15, 4, 5), goal=(5, 4, 'full', 4, 5), obsidian=[(11, 2), (11, 12)], pegs=[(9, 5), (9, 9)]),
    S(shape=('zigzag', 12, 15, 9, 3), goal=(5, 4, 'checker', 4, 5), obsidian=[(11, 0), (11, 14), (9, 7)]),
    S(shape=('islands', 12, 15, 1, 7), goal=(5, 4, 'bars', 2, 5), obsidian=[(11, 0), (11, 14)], pegs=[(4, 7), (5, 7)], layers3=3),
    S(shape=('shelves', 12, 15, [4, 8], 5), goal=(5, 4, 'u', 0, 5), obsidian=[(11, 1), (11, 13)], layers3=4),
    S(shape=('trident', 12, 15, 4, 5), goal=(5, 4, 'stripes', 5, 5), obsidian=[(11, 7)], pegs=[(3, 2), (3, 12)], layers3=4),
    S(shape=('holes', 12, 15, 3, 2), goal=(5, 4, 'plus', 4, 5), obsidian=[(11, 0), (11, 14)], pegs=[(1, 1), (1, 13)], layers3=5),
    S(shape=('ring', 12, 15, 9, 9, 2, 3), goal=(5, 4, 'full', 2, 5), obsidian=[(11, 3), (11, 11), (11, 7)], pegs=[(9, 2), (9, 12)], layers3=6),
]

W3 = [
    S(shape=('circle', 12, 15), goal=(5, 4, 'full', 3, 5), mix=[(11, 7)]),
    S(shape=('rect', 11, 13), goal=(5, 4, 'corners', 4, 5), mix=[(11, 1), (11, 13)], obsidian=[(10, 1)]),
    S(shape=('cross', 12, 15, 7, 9), goal=(5, 4, 'diamond', 4, 5), mix=[(8, 0), (8, 14)], pegs=[(1, 5), (1, 9)]),
    S(shape=('hourglass', 12, 15, 7), goal=(5, 4, 'ring', 0, 5), mix=[(11, 4), (11, 10)], obsidian=[(11, 0)], layers3=3),
    S(shape=('octagon', 12, 15), goal=(5, 4, 'full', 4, 5), mix=[(11, 5), (11, 9)], pegs=[(3, 1), (3, 13)]),
    S(shape=('u', 12, 15, 5, 6), goal=(5, 4, 'h', 6, 5), mix=[(11, 1)], obsidian=[(11, 13)], layers3=4),
    S(shape=('wave', 12, 15, 2), goal=(5, 4, 'x', 3, 5), mix=[(11, 0), (11, 14)], pegs=[(9, 3), (9, 11)]),
    S(shape=('pillars', 12, 15, 4, 4, 5), goal=(5, 4, 'corners', 0, 5), mix=[(11, 4), (11, 10)], obsidian=[(11, 0), (11, 14)], layers3=4),
    S(shape=('stairs', 12, 15, 4, True), goal=(5, 4, 'full', 7, 8), mix=[(11, 0)], pegs=[(6, 2), (8, 5)], layers3=5),
    S(shape=('rounded', 12, 15, 3), goal=(5, 4, 'zig', 4, 5), mix=[(11, 3), (11, 11)], obsidian=[(10, 2), (10, 12)]),
    S(shape=('diamond', 12, 15, 6), goal=(5, 4, 'plus', 4, 5), mix=[(9, 1), (9, 13)], pegs=[(6, 3), (6, 11)], layers3=5),
    S(shape=('tee', 12, 15, 7, 9), goal=(5, 4, 'u', 2, 5), mix=[(11, 4), (11, 10)], obsidian=[(6, 0), (6, 14)], layers3=6),
    S(shape=('frame', 12, 15, 5, 7), goal=(5, 4, 'checker', 4, 5), mix=[(11, 1), (11, 13)], pegs=[(2, 2), (2, 12)], nocrack=True),
    S(shape=('funnel', 12, 15, 8), goal=(5, 4, 'full', 2, 5), mix=[(11, 4)], obsidian=[(11, 10), (10, 10)], layers3=6, nocrack=True),
    S(shape=('islands', 12, 15, 1, 3), goal=(5, 4, 'arch', 6, 5), mix=[(11, 0), (11, 14)], pegs=[(9, 7)], layers3=6),
    S(shape=('shelves', 12, 15, [3, 6, 9], 5), goal=(5, 4, 'corners', 4, 5), mix=[(11, 2)], obsidian=[(11, 12)], layers3=7, nocrack=True),
    S(shape=('zigzag', 12, 15, 10, 2), goal=(5, 4, 'bars', 4, 5), mix=[(11, 1), (11, 13)], pegs=[(1, 5), (1, 9)], layers3=7),
    S(shape=('trident', 12, 15, 3, 7), goal=(5, 4, 'stripes', 4, 6), mix=[(11, 0), (11, 14)], obsidian=[(11, 4), (11, 10)], layers3=8, nocrack=True),
    S(shape=('holes', 12, 15, 4, 2), goal=(5, 4, 'full', 3, 5), mix=[(11, 0), (11, 14)], pegs=[(9, 2), (9, 12)], layers3=8),
    S(shape=('ring', 12, 15, 9, 11, 2, 2), goal=(5, 4, 'diamond', 3, 5), mix=[(11, 3), (11, 11)], obsidian=[(11, 7)], pegs=[(9, 1), (9, 13)], layers3=10, nocrack=True),
]

W4 = [
    S(shape=('rect', 12, 15), goal=(5, 4, 'full', 2, 5), spread=[(11, 0)], interval=60),
    S(shape=('circle', 12, 15), goal=(5, 4, 'corners', 2, 5), spread=[(11, 12)], interval=60, pegs=[(8, 7)]),
    S(shape=('rounded', 12, 15, 2), goal=(5, 4, 'plus', 1, 5), spread=[(11, 1), (11, 13)], interval=70, obsidian=[(10, 1)]),
    S(shape=('cross', 12, 15, 8, 11), goal=(5, 4, 'ring', 2, 5), spread=[(10, 0)], interval=55, mix=[(11, 7)], layers3=4),
    S(shape=('octagon', 12, 15), goal=(5, 4, 'h', 1, 5), spread=[(11, 4), (11, 10)], interval=70, pegs=[(7, 2), (7, 12)]),
    S(shape=('wave', 12, 15, 2), goal=(5, 4, 'full', 1, 5), spread=[(11, 0)], interval=55, obsidian=[(11, 14)], layers3=5),
    S(shape=('u', 12, 15, 6, 5), goal=(5, 4, 'x', 7, 5), spread=[(0, 0), (0, 14)], interval=60, mix=[(11, 2)], layers3=4),
    S(shape=('hourglass', 12, 15, 9), goal=(5, 4, 'zig', 1, 5), spread=[(11, 2), (11, 12)], interval=65, pegs=[(5, 4), (5, 10)], layers3=5),
    S(shape=('pillars', 12, 15, 3, 6, 4), goal=(5, 4, 'corners', 0, 5), spread=[(11, 0)], interval=50, obsidian=[(11, 14)], mix=[(11, 7)], layers3=6),
    S(shape=('diamond', 12, 15, 5), goal=(5, 4, 'diamond', 1, 5), spread=[(11, 6), (11, 8)], interval=70, pegs=[(7, 3), (7, 11)], layers3=6, nocrack=True),
    S(shape=('stairs', 12, 15, 5, False), goal=(5, 4, 'full', 2, 1), spread=[(11, 14)], interval=50, obsidian=[(11, 13)], layers3=6),
    S(shape=('frame', 12, 15, 4, 7), goal=(5, 4, 'checker', 1, 5), spread=[(11, 1), (11, 13)], interval=60, mix=[(11, 7)], layers3=7),
    S(shape=('tee', 12, 15, 6, 9), goal=(5, 4, 'bars', 0, 5), spread=[(11, 4)], interval=45, pegs=[(8, 3), (8, 11)], layers3=7, nocrack=True),
    S(shape=('funnel', 12, 15, 9), goal=(5, 4, 'u', 1, 5), spread=[(11, 4), (11, 10)], interval=60, obsidian=[(9, 3)], layers3=8),
    S(shape=('arch', 12, 15, 5, 6), goal=(5, 4, 'full', 1, 5), spread=[(11, 0), (11, 14)], interval=60, mix=[(11, 1)], layers3=8, nocrack=True),
    S(shape=('zigzag', 12, 15, 10, 2), goal=(5, 4, 'stripes', 4, 5), spread=[(11, 0)], interval=45, pegs=[(1, 3), (1, 11)], layers3=8),
    S(shape=('islands', 12, 15, 1, 0), goal=(5, 4, 'arch', 5, 5), spread=[(11, 0), (11, 14)], interval=55, obsidian=[(11, 7)], layers3=9),
    S(shape=('shelves', 12, 15, [4, 8], 5), goal=(5, 4, 'corners', 0, 5), spread=[(11, 2), (11, 12)], interval=50, mix=[(11, 7)], layers3=9, nocrack=True),
    S(shape=('trident', 12, 15, 4, 6), goal=(5, 4, 'plus', 1, 5), spread=[(11, 0)], interval=40, pegs=[(8, 7)], obsidian=[(11, 14)], layers3=10),
    S(shape=('holes', 12, 15, 4, 3), goal=(5, 4, 'full', 1, 5), spread=[(11, 0), (11, 14)], interval=50, mix=[(11, 7)], pegs=[(6, 1), (6, 13)], layers3=10, nocrack=True),
]

W5 = [
    S(shape=('octagon', 12, 13), goal=(5, 4, 'full', 2, 5), spread=[(11, 0)], interval=60, obsidian=[(11, 14)], layers3=6),
    S(shape=('circle', 12, 15), goal=(5, 4, 'ring', 1, 5), spread=[(11, 3), (11, 11)], interval=60, pegs=[(8, 7)], layers3=6),
    S(shape=('rect', 12, 15), goal=(5, 4, 'x', 2, 5), spread=[(11, 0), (11, 14)], interval=55, mix=[(11, 7)], layers3=7, nocrack=True),
    S(shape=('rounded', 12, 15, 3), goal=(5, 4, 'corners', 1, 5), spread=[(11, 2)], interval=50, obsidian=[(11, 12), (10, 12)], pegs=[(6, 2), (6, 12)], layers3=7),
    S(shape=('cross', 12, 15, 8, 11), goal=(5, 4, 'diamond', 2, 5), spread=[(10, 0), (10, 14)], interval=60, mix=[(11, 5), (11, 9)], layers3=8),
    S(shape=('wave', 12, 15, 3), goal=(5, 4, 'h', 1, 5), spread=[(11, 0)], interval=45, pegs=[(8, 3), (8, 11)], layers3=8, nocrack=True),
    S(shape=('hourglass', 12, 15, 9), goal=(5, 4, 'full', 1, 5), spread=[(11, 1), (11, 13)], interval=55, obsidian=[(11, 7)], layers3=8),
    S(shape=('u', 12, 15, 6, 5), goal=(5, 4, 'zig', 7, 5), spread=[(0, 0), (0, 14)], interval=50, mix=[(11, 2), (11, 12)], layers3=9),
    S(shape=('diamond', 12, 15, 5), goal=(5, 4, 'plus', 1, 5), spread=[(11, 5)], interval=40, pegs=[(7, 3), (7, 11)], obsidian=[(11, 9)], layers3=9, nocrack=True),
    S(shape=('pillars', 12, 15, 4, 5, 5), goal=(5, 4, 'checker', 0, 5), spread=[(11, 0), (11, 14)], interval=50, mix=[(11, 7)], layers3=9),
    S(shape=('frame', 12, 15, 4, 7), goal=(5, 4, 'full', 1, 5), spread=[(11, 2), (11, 12)], interval=50, obsidian=[(11, 7)], pegs=[(9, 1), (9, 13)], layers3=10),
    S(shape=('stairs', 12, 15, 5, True), goal=(5, 4, 'corners', 2, 9), spread=[(11, 0)], interval=40, mix=[(11, 2)], layers3=10, nocrack=True),
    S(shape=('tee', 12, 15, 6, 11), goal=(5, 4, 'ring', 0, 5), spread=[(11, 2), (11, 12)], interval=45, obsidian=[(11, 7)], pegs=[(8, 3), (8, 11)], layers3=10),
    S(shape=('funnel', 12, 15, 10), goal=(5, 4, 'stripes', 1, 5), spread=[(11, 3), (11, 11)], interval=50, mix=[(10, 4), (10, 10)], layers3=11, nocrack=True),
    S(shape=('arch', 12, 15, 5, 6), goal=(5, 4, 'bars', 1, 5), spread=[(11, 0), (11, 14)], interval=45, obsidian=[(11, 1), (11, 13)], layers3=11),
    S(shape=('zigzag', 12, 15, 10, 2), goal=(5, 4, 'full', 4, 5), spread=[(11, 0), (11, 14)], interval=45, pegs=[(1, 3), (1, 11)], mix=[(11, 7)], layers3=11, nocrack=True),
    S(shape=('islands', 12, 15, 1, 10), goal=(5, 4, 'u', 2, 5), spread=[(11, 0), (11, 14)], interval=40, obsidian=[(11, 7), (10, 7)], layers3=12),
    S(shape=('shelves', 12, 15, [4, 8], 4), goal=(5, 4, 'diamond', 0, 5), spread=[(11, 1), (11, 13)], interval=40, mix=[(11, 7)], pegs=[(9, 5), (9, 9)], layers3=12, nocrack=True),
    S(shape=('trident', 12, 15, 4, 6), goal=(5, 4, 'arch', 1, 5), spread=[(11, 0), (11, 14)], interval=40, obsidian=[(11, 7)], mix=[(11, 5), (11, 9)], layers3=13),
    S(shape=('ring', 12, 15, 9, 11, 2, 2), goal=(5, 4, 'full', 1, 5), spread=[(11, 0), (11, 14)], interval=35, obsidian=[(11, 7)], pegs=[(9, 1), (9, 13)], mix=[(11, 3), (11, 11)], layers3=14, nocrack=True),
]

TABLES = [W1, W2, W3, W4, W5]

FAMILIES = {
    'rect': f_rect, 'rounded': f_rounded, 'diamond': f_diamond, 'cross': f_cross, 'ring': f_ring,
    'u': f_u, 'arch': f_arch, 'hourglass': f_hourglass, 'stairs': f_stairs, 'pillars': f_pillars,
    'shelves': f_shelves, 'holes': f_holes, 'circle': f_circle, 'zigzag': f_zigzag, 'tee': f_tee,
    'trident': f_trident, 'islands': f_islands, 'wave': f_wave, 'funnel': f_funnel, 'frame': f_frame,
    'octagon': lambda h, w: f_rounded(h, w, 3),
}

# ---------------------------------------------------------------- parameters per stage

POWERUP_KEYS = ['RowPowerup', 'ColumnPowerup', 'ColorPickPowerup', 'FlashbombPowerup', 'PaintPowerup',
                'MixerPowerup']
# (world, stage index) at which each power-up kind first comes, in PowerUpKind order
POWERUP_INTRO = [(1, 12), (1, 16), (2, 12), (2, 4), (3, 4), (4, 4)]

def stone_weights(w, k):
    if w == 1:
        if k < 7:
            return [10, 10, 10, 0, 0]
        return [10, 10, 10, 5 if k == 7 else (8 if k < 10 else 10), 0]
    return [10, 10, 10, 10, 0]

def colour_stone_weights(w, k, stones):
    # random colour stones join any group: they soften the boards with many colours
    if w == 1 and k < 7:
        return [0.0] * 5
    colours = sum(1 for x in stones if x)
    base = {1: 0.3, 2: 0.4, 3: 0.5, 4: 0.6, 5: 1.2}[w]
    if colours == 5 and w == 4:
        base = 1.0
    return [base if stones[i] else 0.0 for i in range(5)]

def powerup_weights(w, k):
    out = [0] * 6
    for kind, (iw, ik) in enumerate(POWERUP_INTRO):
        if (w, k) >= (iw, ik):
            out[kind] = 2 if (w, k) == (iw, ik) else 1
    return out

def layer2_fraction(w, k):
    if w == 1:
        return [0, 0, 0, 0, .25, .3, .35, .4, .5, .5, .6, .6, .7, .75, .8, .85, .9, .9, 1, 1][k]
    if w == 2:
        return min(1.0, 0.6 + 0.05 * k)
    return 1.0

def fmt(x):
    if isinstance(x, float):
        s = ('%.2f' % x).rstrip('0').rstrip('.')
        return s if s else '0'
    return str(x)

def fixed16(x):
    # what the reader makes of the written value: ParseFixed with extra shift 8, then >> 8
    return int(round(float(fmt(x)) * 256 + 0.0)) if isinstance(x, float) else x * 256

# ---------------------------------------------------------------- building a board

class Stage:
    pass

def segment_has_goal_below(present, pegs, goal_cells, r, c):
    y = r + 1
    while y < R and (y, c) in present and (y, c) not in pegs:
        if (y, c) in goal_cells:
            return True
        y += 1
    return False

def build(w, k, plan, warn):
    st = Stage()
    st.world, st.index, st.stage = w, k, STAGES[k]
    fam = plan['shape'][0]
    cells = FAMILIES[fam](*plan['shape'][1:])
    if plan.get('mirror'):
        cells = mirror(cells)
    gw, gh, pattern, gr, gc = plan['goal']
    if w > 1 or k >= 4:
        # goals wander across the board from stage to stage
        gc = [5, 2, 8, 4, 6, 1, 9, 3, 7][(k + 2 * w) % 9]
    # Goal cells low on the board only change when a group touches them, so a goal
    # there can stall; keep the goal's bottom row in the upper half.
    gr = min(max(gr, 1), 6 - gh)
    gc = min(max(gc, 1), C - 1 - gw)
    goal = {(gr + r, gc + c) for r, c in goal_pattern(pattern, gw, gh)}
    ring = set()
    for r, c in goal:
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                y, x = r + dr, c + dc
                if 0 <= y < R and 0 <= x < C and (y, x) not in goal:
                    ring.add((y, x))
    present = cells | goal | ring
    st.goal, st.ring, st.present = goal, ring, present
    st.pic = (gc - 1 - (5 - gw) // 2, gr - 1 - (4 - gh) // 2)  # picture's top-left cell

    rng = random.Random(w * 1000 + k)
    # Only goal cells carry layers: a cell without a goal shows the space behind the
    # board, so that a goal cell of any layer count stands out from it.
    layers = {}
    for cell in present:
        layers[cell] = 1 if cell in goal else 0
    goal_list = sorted(goal)
    frac = layer2_fraction(w, k)
    twos = set(rng.sample(goal_list, int(round(frac * len(goal_list)))))
    for cell in twos:
        layers[cell] = 2
    threes = plan.get('layers3', 0)
    for cell in rng.sample(goal_list, min(threes, len(goal_list))):
        layers[cell] = 3
    st.layers = layers

    content = {cell: '0' for cell in present}
    pegs = set()
    def free(cell):
        return cell in present and cell not in goal and cell not in ring and content[cell] == '0'
    for cell in plan.get('pegs', []):
        if not free(cell):
            # the nearest free cell that keeps off the goal area
            options = sorted((abs(r - cell[0]) + abs(c - cell[1]), r, c) for r, c in present if free((r, c)))
            if not options:
                warn('no place for peg %s' % (cell,))
                continue
            cell = options[0][1:]
        content[cell] = '8'
        pegs.add(cell)
    gcols = [c for _, c in goal]
    seeds = []
    for r, c in plan.get('spread', []):
        # a seed keeps four columns away from the goal, so it spreads before it blocks
        if min(abs(c - x) for x in gcols) < 4:
            c = C - 1 - c
        if min(abs(c - x) for x in gcols) >= 4 and (r, c) not in seeds:
            seeds.append((r, c))
        else:
            warn('spreading seed %s dropped' % ((r, c),))
    for key, char in (('obsidian', '6'), ('mix', ';'), ('spread', '?')):
        for cell in (seeds if key == 'spread' else plan.get(key, [])):
            if not free(cell) or segment_has_goal_below(present, pegs, goal, *cell):
                # the bottom cell of the nearest column where it cannot come to rest on a goal cell
                placed = None
                for dc in sorted(range(-C, C), key=lambda d: (abs(d), d)):
                    c = cell[1] + dc
                    if not 0 <= c < C:
                        continue
                    rows = [r for r in range(R) if (r, c) in present]
                    if not rows:
                        continue
                    for r in sorted(rows, reverse=True):
                        if free((r, c)) and not segment_has_goal_below(present, pegs, goal, r, c):
                            placed = (r, c)
                            break
                    if placed:
                        break
                if placed is None:
                    warn('no place for %s %s' % (key, cell))
                    continue
                cell = placed
            content[cell] = char
    for cell in plan.get('colour_stones', []):
        if cell in present and cell not in goal:
            content[cell] = '7'
    st.content = content

    stones = stone_weights(w, k)
    st.colours = sum(1 for x in stones if x)
    crack = [1 if x else 0 for x in stones]
    if plan.get('nocrack'):
        crack[3] = 0
    st.stones, st.crack = stones, crack
    st.colour_stones = colour_stone_weights(w, k, stones)
    st.powerups = powerup_weights(w, k)
    st.interval = plan.get('interval', 0)
    st.to_powerup = 25 + 5 * w
    st.to_upgrade = 20 + 5 * w
    return st

def sim_board(st):
    kind = [[0] * C for _ in range(R)]
    lay = [[0] * C for _ in range(R)]
    con = [[255] * C for _ in range(R)]
    decode = {'0': 255, '8': 14, '6': 11, '?': 13, ';': 10, '7': 6, '9': 8}
    for (r, c) in st.present:
        kind[r][c] = 2 if (r, c) in st.goal else 1
        lay[r][c] = st.layers[(r, c)]
        con[r][c] = decode[st.content[(r, c)]]
    weights = [0] * 12
    for i in range(5):
        weights[i] = st.stones[i] * 256
        weights[5 + i] = int(float(fmt(st.colour_stones[i])) * 256 + 0.5)
    return sim.Board(kind, lay, con), weights

def slack_for(w, k):
    d = (w - 1) * 20 + k
    return 1.7 - 0.45 * d / 99.0

def evaluate(st, seeds, stage_time=0, kind=(18, 7)):
    board, weights = sim_board(st)
    results = []
    for seed in range(seeds):
        rng = random.Random(seed * 7919 + st.world * 131 + st.index)
        results.append(sim.play(board, weights, st.crack, st.interval, rng, cell=kind[0], speed=kind[1],
                                stage_time=stage_time))
    return results

# ---------------------------------------------------------------- writing

def board_text(st):
    lines = []
    lines.append('// %s %d-%02d' % (WORLD_NAMES[st.world - 1], st.world, st.stage))
    lines.append('Quorl = %d' % ((st.world - 1) * 25 + st.stage))
    lines.append('Rows = %d' % R)
    lines.append('Columns = %d' % C)
    lines.append('Quorl_offset_NewVGA = %d %d' % (st.pic[0] * VGA_CELL, st.pic[1] * VGA_CELL))
    lines.append('BOARD_SHAPE =')
    for r in range(R):
        row = []
        for c in range(C):
            cell = (r, c)
            if cell not in st.present:
                row.append('x00')
            else:
                row.append(('g' if cell in st.goal else 'n') + str(st.layers[cell]) + st.content[cell])
        lines.append(''.join(row))
    return '\n'.join(lines) + '\n'

FIRSTS = {}

def firsts_of(st):
    have = set()
    chars = set(st.content.values())
    for char, what in (('8', 'pegs'), ('6', 'obsidian'), (';', 'colour-mix stones'), ('?', 'spreading obsidian'),
                       ('7', 'colour stones')):
        if char in chars:
            have.add(what)
    if any(st.colour_stones):
        have.add('random colour stones')
    if st.colours == 4:
        have.add('a fourth colour')
    if any(st.stones[i] and not st.crack[i] for i in range(5)):
        have.add('a colour that cracks nothing')
    if any(st.layers[c] == 2 for c in st.goal):
        have.add('goal cells of two layers')
    if any(st.layers[c] == 3 for c in st.goal):
        have.add('goal cells of three layers')
    for i, key in enumerate(POWERUP_KEYS):
        if st.powerups[i]:
            have.add(key[:-len('Powerup')] + ' power-up')
    new = sorted(h for h in have if h not in FIRSTS)
    for h in new:
        FIRSTS[h] = st
    return new

# The tutorial pop-ups a stage opens with, where the game first shows what they explain.
INTROS = {
    (1, 1): ['intro_findquorl.txt', 'intro_match.txt'], (1, 2): ['intro_free.txt'], (1, 3): ['intro_timer.txt'],
    (1, 8): ['intro_color.txt'], (1, 11): ['intro_pegs.txt'], (1, 16): ['intro_powerups.txt'],
    (2, 1): ['intro_obsidian.txt'], (2, 6): ['intro_destructive.txt'], (3, 16): ['intro_dead_stones.txt'],
    (4, 1): ['intro_spreadobsidian.txt', 'intro_spread.txt'],
}

# The tutorial scripts that open a board, in the order they play.
INTROS = {
    '1-01': ['intro_findquorl.txt', 'intro_match.txt'],
    '1-02': ['intro_free.txt'],
    '1-03': ['intro_timer.txt'],
    '1-08': ['intro_color.txt'],
    '1-11': ['intro_pegs.txt'],
    '1-16': ['intro_powerups.txt'],
    '2-01': ['intro_obsidian.txt'],
    '2-06': ['intro_destructive.txt'],
    '3-16': ['intro_dead_stones.txt'],
    '4-01': ['intro_spreadobsidian.txt', 'intro_spread.txt'],
}

def section_text(st):
    name = '%d-%02d_%s' % (st.world, st.stage, WORLDS[st.world - 1] + '.txt')
    lines = ['']
    new = firsts_of(st)
    if new:
        lines.append('// new here: ' + ', '.join(new))
    lines.append('level = "%s"' % name)
    lines.append('stones = ' + ', '.join('%d %d' % (st.stones[i], st.crack[i]) for i in range(5)))
    lines.append('ColorPowerup = ' + ' '.join(fmt(x) for x in st.colour_stones))
    lines.append('ColorMixPowerup = 0')
    lines.append('Obsidian = 0')
    for key, v in zip(POWERUP_KEYS, [st.powerups[0], st.powerups[1], st.powerups[2], st.powerups[3],
                                     st.powerups[4], st.powerups[5]]):
        lines.append('%s = %d' % (key, v))
    lines.append('SpreadObsidianRocks = %d' % st.interval)
    lines.append('StonesToPowerup = %d' % st.to_powerup)
    lines.append('StonesToUpgrade = %d' % st.to_upgrade)
    lines.append('Time = %d' % st.time)
    for name in INTROS.get((st.world, st.stage), []):
        lines.append('intro = "%s"' % name)
    return lines

# Ticks a person takes to choose and tap the next group once the board has settled.
PERSON_THINK = 66
# What the game's own bot needed on each board at that pace, in seconds at the lowest
# point of its run, the most over the bot test's seeds (pace.txt, measured on stages
# of 995 s); the model alone misses some of the real board's waiting.
PACE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'pace.txt')

def measured_paces():
    paces = {}
    if os.path.exists(PACE_FILE):
        with open(PACE_FILE) as f:
            for line in f:
                parts = line.split('#')[0].split()
                if len(parts) == 2:
                    paces[parts[0]] = float(parts[1])
    return paces

def time_for(w, k, results, measured):
    # Nine runs in ten of the model at the person's pace, or the game's own bot if it
    # needed more, with room to spare that shrinks as the worlds grow harder.
    needs = sorted(sim.seconds_needed(r.trace, PERSON_THINK) or 999 for r in results)
    need = max(needs[int(len(needs) * 0.9)], measured or 0)
    d = (w - 1) * 20 + k
    spare = 1.6 - 0.3 * d / 99.0
    return max(30, min(995, int(math.ceil((need * spare + 10) / 5.0) * 5)))

def job(args):
    w, k, seeds, measured = args
    msgs = []
    plan = dict(TABLES[w - 1][k])
    st = build(w, k, plan, lambda m: msgs.append(m))
    for attempt in range(16):
        res = evaluate(st, seeds)
        if all(r.won for r in res):
            break
        if st.interval and st.interval < 250:
            # spreading that overruns the board before the goal is open: slow it down
            st.interval = int(st.interval * 1.25 / 5 + 1) * 5
            msgs.append('spreading every %d stones' % st.interval)
        elif plan.get('layers3', 0) > 0:
            interval = st.interval
            plan['layers3'] = max(0, plan['layers3'] - 2)
            st = build(w, k, plan, lambda m: msgs.append(m))
            st.interval = interval
            msgs.append('%d cells of three layers' % plan['layers3'])
        else:
            msgs.append('still lost %d of %d' % (sum(1 for r in res if not r.won), seeds))
            break
    st.time = time_for(w, k, res, measured)
    res2 = evaluate(st, seeds, stage_time=st.time)
    return w, k, st, msgs, res2

def main():
    import multiprocessing
    out_dir = sys.argv[1]
    seeds = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    only = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    paces = measured_paces()
    jobs = [(w, k, seeds, paces.get('%d-%02d' % (w, STAGES[k]))) for w in range(1, 6) for k in range(20)
            if not only or w == only]
    with multiprocessing.Pool() as pool:
        done = {(w, k): (st, msgs, res) for w, k, st, msgs, res in pool.map(job, jobs)}
    report = []
    for w in range(1, 6):
        if only and w != only:
            continue
        sections = ['// Quest parameters of world %d, %s: one section per board.' % (w, WORLD_NAMES[w - 1])]
        for k in range(20):
            st, msgs, res2 = done[(w, k)]
            for m in msgs:
                print('%d-%02d: %s' % (w, st.stage, m))
            lost = [r.reason for r in res2 if not r.won]
            margin = min((r.min_left or 0) for r in res2 if r.won) / 33.0 if any(r.won for r in res2) else -1
            moves = statistics.median(r.moves for r in res2)
            st.moves_max = max(r.moves for r in res2)
            ticks = statistics.median(r.ticks for r in res2) / 33.0
            person = statistics.median(sim.seconds_needed(r.trace, PERSON_THINK) or 999 for r in res2)
            report.append((w, st.stage, len(st.goal), sum(st.layers[c] for c in st.goal), st.colours,
                           st.time, moves, ticks, person, margin, len(lost), ','.join(sorted(set(lost)))))
            with open(os.path.join(out_dir, '%d-%02d_%s.txt' % (w, st.stage, WORLDS[w - 1])), 'w',
                      newline='') as f:
                f.write(board_text(st))
            sections.extend(section_text(st))
        sections.extend(pattern_sections.sections(w))
        with open(os.path.join(out_dir, 'levels%d.txt' % w), 'w', newline='') as f:
            f.write('\n'.join(sections) + '\n')
    print('stage goals cracks colours time moves bot_s person_s min_margin_s losses')
    for row in report:
        print('%d-%02d %3d %3d %d %4d %5.0f %6.1f %6.0f %6.1f %3d %s' % row)

if __name__ == '__main__':
    main()
