# Writes the Action levels: one Action file per world ("timed1.txt" .. "timed5.txt",
# a section for each of the 26 stages) and the bonus boards of stages 5, 10, 15, 20
# and 25. Difficulty rises through the 130 levels: more colours, shorter spawn
# intervals and more rows to clear on normal levels; more colours, shorter runs and
# less spare time on bonus boards.
#
# Every bonus board column is a stack of runs of at least three stones of one colour.
# Gravity keeps a run whole and the closing columns move whole columns, so whatever
# the player takes, every stone left still lies in a group: each board can be cleared,
# in at most as many moves as it has runs. Its countdown is the moves a bot needs at a
# person's pace (one move every 66 ticks, once the board has settled) with spare time
# that shrinks from board to board.
#
# Usage: python3 action_gen.py OUT_FOLDER
import math
import os
import random
import sys

ROWS, COLUMNS = 12, 10
WORLDS = ['wood', 'fire', 'water', 'metal', 'aether']
STAGES = 26
BONUS_STAGES = [5, 10, 15, 20, 25]
# The first Action level shows how rows come in and what the Push button does.
INTROS = {(1, 1): ['intro_new_row.txt', 'intro_push.txt']}
SECONDS_PER_MOVE = 2.2   # 66 ticks at 33 a second, and a little for the fall and the closing columns
SETTLE_SECONDS = 6       # fade-in, the last removals and the closing columns


def fmt(x):
    text = ('%.2f' % x).rstrip('0').rstrip('.')
    return text if text else '0'


# ---------------------------------------------------------------- normal levels

def normal_index(stage):
    """0..20: the position of a normal stage among its world's normal stages."""
    return stage - 1 - stage // 5


def colours_for(w, k):
    if w == 1:
        return 3 if k < 7 else 4
    if w == 2:
        return 4
    if w == 3:
        return 4 if k < 10 else 5
    return 5


def spawn_time_for(w, k):
    # A world starts more gently than the last one ended, and tightens as it goes.
    # Five colours leave fewer groups, so the worlds that bring them start slower.
    start = [8.5, 8.0, 8.0, 9.0, 9.5][w - 1]
    step = [0.1, 0.1, 0.12, 0.15, 0.15][w - 1]
    return max(3.0, start - step * k)


def rows_for(w, k):
    return 10 + k // 2 + 2 * (w - 1)


def power_ups_for(w, k, colours):
    p = {}
    p['ColorPowerup'] = [0.0] * 5
    if w >= 2:
        for i in range(colours):
            p['ColorPowerup'][i] = 0.2
    p['ColorMixPowerup'] = 0.2 if w >= 3 else 0.0
    p['obsidian'] = 0.0 if w < 3 else min(2.0, 0.4 + 0.05 * k + 0.3 * (w - 3))
    p['Golden'] = 0.0 if w < 2 else 0.3
    p['RowPowerup'] = 0.3 if (w > 1 or k >= 4) else 0.0
    p['ColumnPowerup'] = 0.3 if (w > 1 or k >= 8) else 0.0
    p['FlashbombPowerup'] = 0.25 if w >= 2 else 0.0
    p['CrunchPowerup'] = 0.2 if w >= 3 else 0.0
    p['SquishPowerup'] = 0.2 if w >= 4 else 0.0
    return p


def section_text(w, stage):
    name = '%s %d-%02d' % (WORLDS[w - 1], w, stage)
    lines = ['levelID = ' + name]
    if stage in BONUS_STAGES:
        colours, runs, seconds = BONUS_PLANS[(w, stage)]
        lines.append('stones = ' + ', '.join(
            ('10 1' if i < colours else '0 0') for i in range(5)))
        lines.append('RowsToSpawn = 0')
        lines.append('Time = %d' % seconds)
        return '\n'.join(lines) + '\n'
    k = normal_index(stage)
    colours = colours_for(w, k)
    p = power_ups_for(w, k, colours)
    lines.append('stones = ' + ', '.join(('10 1' if i < colours else '0 0') for i in range(5)))
    lines.append('ColorPowerup = ' + ' '.join(fmt(x) for x in p['ColorPowerup']))
    for key in ['ColorMixPowerup', 'obsidian', 'Golden', 'RowPowerup', 'ColumnPowerup',
                'FlashbombPowerup', 'CrunchPowerup', 'SquishPowerup']:
        lines.append('%s = %s' % (key, fmt(p[key])))
    lines.append('RowsToSpawn = %d' % rows_for(w, k))
    lines.append('SpawnTime = %s' % fmt(spawn_time_for(w, k)))
    for key, script in zip(['intro', 'intro2', 'intro3'], INTROS.get((w, stage), [])):
        lines.append('%s = "%s"' % (key, script))
    return '\n'.join(lines) + '\n'


def weight_total(w, stage):
    if stage in BONUS_STAGES:
        return 10 * BONUS_PLANS[(w, stage)][0]
    k = normal_index(stage)
    colours = colours_for(w, k)
    p = power_ups_for(w, k, colours)
    return 10 * colours + sum(p['ColorPowerup']) + sum(
        v for key, v in p.items() if key != 'ColorPowerup')


# ---------------------------------------------------------------- bonus boards

def split_runs(rng, shortest, longest):
    """Run lengths of one column, each shortest..longest and at least 3, summing to 12."""
    while True:
        runs = []
        left = ROWS
        while left > 0:
            if left <= longest and left >= shortest and (left < 2 * shortest or rng.random() < 0.3):
                runs.append(left)
                break
            top = min(longest, left - shortest)
            if top < shortest:
                break   # no split of what is left fits; start the column again
            n = rng.randint(shortest, top)
            runs.append(n)
            left -= n
        if sum(runs) == ROWS and all(n >= 3 for n in runs):
            return runs


def pattern_colour(kind, band, column, colours, rng):
    if kind == 'stripes':
        return band % colours
    if kind == 'checker':
        return (band + column // 2) % colours
    if kind == 'diagonal':
        return (band + column) % colours
    if kind == 'mirror':
        c = column if column < COLUMNS // 2 else COLUMNS - 1 - column
        return (band * 2 + c) % colours
    return rng.randrange(colours)


def bonus_board(w, stage, n):
    """n 0..24 across the five worlds: colours, run lengths and pattern get harder."""
    rng = random.Random(1000 + n)
    colours = 3 + n // 9                      # 3 for boards 0..8, 4 for 9..17, 5 after
    longest = max(3, 6 - n // 6)              # runs shorten as the boards go on
    kinds = ['stripes', 'checker', 'diagonal', 'mirror', 'random']
    kind = kinds[n % len(kinds)]
    aligned = kind in ('stripes', 'checker', 'diagonal', 'mirror') and n < 18
    grid = [[0] * COLUMNS for _ in range(ROWS)]
    runs_total = 0
    shared = split_runs(rng, 3, longest)
    for column in range(COLUMNS):
        mirrored = kind == 'mirror' and column >= COLUMNS // 2
        if aligned:
            runs = shared
        elif mirrored:
            runs = column_runs[COLUMNS - 1 - column]
        else:
            runs = split_runs(rng, 3, longest)
        if column == 0:
            column_runs = {}
        column_runs[column] = runs
        row = ROWS
        last = -1
        for band, length in enumerate(reversed(runs)):
            colour = pattern_colour(kind, band, column, colours, rng)
            if colour == last:
                colour = (colour + 1) % colours   # neighbouring runs of one colour would merge
            last = colour
            for r in range(row - length, row):
                grid[r][column] = colour
            row -= length
        runs_total += len(runs)
    moves = bot_moves(grid)
    slack = 1.5 - 0.016 * n
    seconds = int(math.ceil(moves * SECONDS_PER_MOVE * slack)) + SETTLE_SECONDS
    return grid, colours, moves, seconds


# The board after a move, as the Action board leaves it once everything has settled:
# stones fall, then the left half's columns close towards column 4 and the right
# half's towards column 5.
def group_at(grid, r, c):
    colour = grid[r][c]
    seen = {(r, c)}
    todo = [(r, c)]
    while todo:
        y, x = todo.pop()
        for ny, nx in ((y - 1, x), (y + 1, x), (y, x - 1), (y, x + 1)):
            if 0 <= ny < ROWS and 0 <= nx < COLUMNS and (ny, nx) not in seen and grid[ny][nx] == colour:
                seen.add((ny, nx))
                todo.append((ny, nx))
    return seen


def settle(grid):
    cols = []
    for c in range(COLUMNS):
        stack = [grid[r][c] for r in range(ROWS) if grid[r][c] is not None]
        cols.append([None] * (ROWS - len(stack)) + stack)
    left = [col for col in cols[:COLUMNS // 2] if col[-1] is not None]
    right = [col for col in cols[COLUMNS // 2:] if col[-1] is not None]
    empty = [None] * ROWS
    left = [empty] * (COLUMNS // 2 - len(left)) + left
    right = right + [empty] * (COLUMNS // 2 - len(right))
    cols = left + right
    return [[cols[c][r] for c in range(COLUMNS)] for r in range(ROWS)]


def bot_moves(grid):
    # The tests' bot: the largest group, the first found column by column, top down.
    grid = [row[:] for row in grid]
    moves = 0
    while True:
        best = None
        for c in range(COLUMNS):
            for r in range(ROWS):
                if grid[r][c] is None:
                    continue
                g = group_at(grid, r, c)
                if len(g) >= 3 and (best is None or len(g) > len(best)):
                    best = g
        if best is None:
            break
        for (r, c) in best:
            grid[r][c] = None
        grid = settle(grid)
        moves += 1
    assert all(v is None for row in grid for v in row), 'a bonus board the bot cannot clear'
    return moves


def board_text(w, stage, grid):
    lines = ['// %s %d-%02d, bonus board' % (WORLDS[w - 1].capitalize(), w, stage),
             'Rows = %d' % ROWS, 'Columns = %d' % COLUMNS, 'BOARD_SHAPE =']
    for row in grid:
        lines.append(''.join('n0%d' % (colour + 1) for colour in row))
    return '\n'.join(lines) + '\n'


BONUS_PLANS = {}
BONUS_GRIDS = {}


def plan_bonus_boards():
    n = 0
    for w in range(1, 6):
        for stage in BONUS_STAGES:
            grid, colours, runs, seconds = bonus_board(w, stage, n)
            BONUS_PLANS[(w, stage)] = (colours, runs, seconds)
            BONUS_GRIDS[(w, stage)] = grid
            n += 1


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    os.makedirs(out, exist_ok=True)
    plan_bonus_boards()
    for w in range(1, 6):
        parts = ['// Action levels of world %d, %s: one section per stage; stages 5, 10, 15, 20 and 25\n'
                 '// are bonus boards with their own board file.\n' % (w, WORLDS[w - 1].capitalize())]
        for stage in range(1, STAGES + 1):
            assert weight_total(w, stage) < 256
            parts.append('\n' + section_text(w, stage))
        with open(os.path.join(out, 'timed%d.txt' % w), 'w', newline='') as f:
            f.write(''.join(parts))
        for stage in BONUS_STAGES:
            name = 'bonus_%d-%02d_%s.txt' % (w, stage, WORLDS[w - 1])
            with open(os.path.join(out, name), 'w', newline='') as f:
                f.write(board_text(w, stage, BONUS_GRIDS[(w, stage)]))
            colours, runs, seconds = BONUS_PLANS[(w, stage)]
            print('%s: %d colours, %d bot moves, %d s' % (name, colours, runs, seconds))


if __name__ == '__main__':
    main()
