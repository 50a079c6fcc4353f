# The pattern stages' sections of the parameter files: stages 5, 10, 15, 20 and 25 of
# each world. The four pieces are the quarters of the picture the world's last five
# boards uncovered; they lie around the middle of the playfield, smaller and with
# fewer free pixels between them as the game goes on, and join into the whole picture
# at the end. Melodies grow in number, length and speed through the game; each
# combination repeats the one before it and adds notes.
# Offsets are VGA pixels (28-pixel cells) from the base positions and the board origin.
import random

W, H = 15 * 28, 12 * 28          # the VGA board
QW, QH = 7 * 28, 6 * 28          # one quarter picture at scale 1
STAGES = [5, 10, 15, 20, 25]
# Which quarter (1 top-left, 2 top-right, 3 bottom-left, 4 bottom-right) each piece
# (top, bottom, left, right) shows; the order changes from stage to stage.
ORDERS = [(1, 4, 3, 2), (2, 3, 1, 4), (3, 2, 4, 1), (4, 1, 2, 3), (1, 2, 3, 4)]

def fmt(x):
    text = ('%.2f' % x).rstrip('0').rstrip('.')
    return text if text else '0'

def section(w, p):
    stage = STAGES[p]
    j = (w - 1) * 5 + p           # 0 .. 24 through the game
    rnd = random.Random(w * 100 + stage)
    scale = 0.6 - 0.1 * j / 24.0
    spread = scale + 0.08
    order = ORDERS[(j + w) % len(ORDERS)]
    jitter = 2 + j // 6           # at most 6: the gaps between pieces stay open
    starts = []
    finals = []
    for piece in range(4):
        starts += [rnd.randint(-jitter, jitter), rnd.randint(-jitter, jitter)]
        q = order[piece] - 1
        fx = W / 2.0 + (2 * (q % 2) - 1) * QW * scale / 2.0
        fy = H / 2.0 + (2 * (q // 2) - 1) * QH * scale / 2.0
        finals += [int(round(fx)), int(round(fy))]
    combos = 1 + (3 * j) // 24
    length = 3 + j // 6
    time = 0.8 - 0.4 * j / 24.0
    notes = []
    lines = ['', '// pattern stage %d-%02d' % (w, stage), 'level = "%d-%02d"' % (w, stage),
             'name = Pattern %d-%02d' % (w, stage),
             'quorlsNew = ' + ' '.join(str(order[i] - 1) for i in range(4)),
             'scaleNew = ' + ' '.join([fmt(scale)] * 4),
             'rotNew = 0 0 0 0',
             'shape = 0 ' + fmt(spread),
             'start_offsetsNew = ' + ' '.join(str(v) for v in starts),
             'final_offsetsNew = ' + ' '.join(str(v) for v in finals),
             'time_factor = ' + fmt(8 - 3.0 * j / 24)]
    for c in range(combos):
        want = min(10, length + c)
        while len(notes) < want:
            n = rnd.randrange(4)
            if len(notes) >= 2 and notes[-1] == n and notes[-2] == n:
                continue
            notes.append(n)
        lines.append('combination%d = %s %s' % (c + 1, fmt(max(0.35, time - 0.05 * c)), ' '.join(map(str, notes))))
    return lines

def sections(w):
    out = []
    for p in range(5):
        out.extend(section(w, p))
    return out

if __name__ == '__main__':
    import sys
    print('\n'.join(sections(int(sys.argv[1]) if len(sys.argv) > 1 else 1)))
