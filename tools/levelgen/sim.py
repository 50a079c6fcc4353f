# Rules model of a Quest stage, for checking the authored boards: groups, cracking,
# spreading, gravity and refill as the board screen does them, one bot move at a time.
import random

R, C = 12, 15
PEG, OBS, SPREAD, MIX = 14, 11, 13, 10

class Board:
    def __init__(self, kind, layers, content):
        self.kind = kind          # [r][c] 0/1/2
        self.layers = layers      # [r][c]
        self.content = content    # [r][c] board code or 255

class Result:
    pass

def pick(rng, weights, total):
    if total <= 0:
        return None
    r = rng.randint(0, 32767) * total // 32767
    s = 0
    for code, w in enumerate(weights):
        if w <= 0:
            continue
        s += w
        if s >= r:
            return code
    return None

def play(board, weights, cracking, spread_interval, rng, max_moves=2000,
         cell=18, speed=7, bot_delay=1, human_ticks=50, stage_time=0):
    total = sum(weights)
    kind = board.kind
    layers = [row[:] for row in board.layers]
    st = [[None] * C for _ in range(R)]
    for r in range(R):
        for c in range(C):
            if kind[r][c]:
                code = board.content[r][c]
                if code >= 128:
                    code = pick(rng, weights, total)
                st[r][c] = code
    goals = sum(1 for r in range(R) for c in range(C) if kind[r][c] == 2 and layers[r][c] > 0)
    res = Result()
    res.won = False
    res.reason = ''
    res.moves = 0
    res.stones = 0
    res.ticks = 11  # fade-in
    res.human_need = 0
    res.min_left = None
    res.trace = []  # (time gained, ticks until the board settles) of each move
    countdown = spread_interval
    if goals == 0:
        res.won = True
        return res

    def groups():
        seen = [[False] * C for _ in range(R)]
        out = []
        for c in range(C):
            for r in range(R):
                code = st[r][c]
                if code is None or code > 4 or seen[r][c]:
                    continue
                comp = []
                extra = set()
                stack = [(r, c)]
                seen[r][c] = True
                while stack:
                    y, x = stack.pop()
                    comp.append((y, x))
                    for dy, dx in ((0, -1), (0, 1), (-1, 0), (1, 0)):
                        ny, nx = y + dy, x + dx
                        if 0 <= ny < R and 0 <= nx < C and kind[ny][nx]:
                            v = st[ny][nx]
                            if v == code and not seen[ny][nx]:
                                seen[ny][nx] = True
                                stack.append((ny, nx))
                            elif v is not None and 5 <= v <= 9:
                                extra.add((ny, nx))
                cells = comp + list(extra)
                if len(cells) >= 3:
                    out.append(cells)
        return out

    total_ticks = stage_time * 33
    left = total_ticks
    while res.moves < max_moves:
        gs = groups()
        if not gs:
            res.reason = 'nomoves'
            return res
        best = None
        for g in gs:
            over = any(kind[y][x] == 2 and layers[y][x] > 0 for y, x in g)
            key = (over, len(g))
            if best is None or key > best[0]:
                best = (key, g)
        g = best[1]
        res.moves += 1
        n = len(g)
        res.stones += n
        removing = set(g)
        cracked = 0
        for y, x in g:
            code = st[y][x]
            if code <= 4 and cracking[code] and layers[y][x] > 0:
                layers[y][x] -= 1
                cracked += 1
                if kind[y][x] == 2 and layers[y][x] == 0:
                    goals -= 1
        gain = (13 * n * (n + 1) * 33) >> 8
        if spread_interval:
            countdown -= n
            if countdown <= 0:
                new = set()
                for r in range(R):
                    for c in range(C):
                        if st[r][c] == SPREAD and (r, c) not in new and (r, c) not in removing:
                            for dy, dx in ((0, -1), (0, 1), (-1, 0), (1, 0)):
                                ny, nx = r + dy, c + dx
                                if 0 <= ny < R and 0 <= nx < C and kind[ny][nx]:
                                    v = st[ny][nx]
                                    if v is not None and v not in (OBS, SPREAD) and (ny, nx) not in removing:
                                        st[ny][nx] = SPREAD
                                        new.add((ny, nx))
                countdown = spread_interval
        for y, x in g:
            st[y][x] = None
        # gravity
        dist = {}
        maxd = 0
        for c in range(C):
            moved = True
            while moved:
                moved = False
                for r in range(R - 2, -1, -1):
                    v = st[r][c]
                    if v is None or not kind[r][c] or v == PEG:
                        continue
                    if kind[r + 1][c] and st[r + 1][c] is None:
                        st[r + 1][c] = v
                        st[r][c] = None
                        d = dist.pop((r, c), 0) + 1
                        dist[(r + 1, c)] = d
                        maxd = max(maxd, d)
                        moved = True
        for r in range(R):
            for c in range(C):
                if kind[r][c] and st[r][c] is None:
                    st[r][c] = pick(rng, weights, total)
        fall = -(-maxd * cell // speed)
        res.trace.append((gain, 12 + 1 + fall + 2))
        move_ticks = 12 + 1 + fall + 2 + bot_delay
        res.ticks += move_ticks
        if total_ticks:
            left = min(total_ticks, left + gain) - move_ticks
            res.min_left = left if res.min_left is None else min(res.min_left, left)
            if left <= 0:
                res.reason = 'time'
                return res
        res.human_need += max(0, human_ticks + fall - gain)
        if goals <= 0:
            res.won = True
            return res
    res.reason = 'moves'
    return res

def survives(trace, seconds, think):
    # A player who waits think ticks on every settled board before the next tap.
    total = seconds * 33
    left = total
    for gain, settle in trace:
        left -= think
        if left <= 0:
            return False
        left = min(total, left + gain) - settle
        if left <= 0:
            return False
    return True

def seconds_needed(trace, think):
    lo, hi = 1, 999
    if not survives(trace, hi, think):
        return None
    while lo < hi:
        mid = (lo + hi) // 2
        if survives(trace, mid, think):
            hi = mid
        else:
            lo = mid + 1
    return lo
