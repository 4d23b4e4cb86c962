#!/usr/bin/env python3
"""Writes the import benchmark's CSV: ROWS lines of 10 fields (integers, decimals, dates,
date-times, quoted text with commas and doubled quotes, Japanese text, empty fields), about
100 bytes a line, the same bytes in every run (a fixed seed)."""
import random
import sys

def main():
    path = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    rng = random.Random(20261216)
    words = ["東京都", "大阪府", "商品コード", "価格表", "株式会社", "山田太郎", "札幌", "データ"]
    with open(path, "w", encoding="utf-8", newline="") as out:
        lines = []
        for i in range(1, rows + 1):
            day = rng.randrange(0, 20000)
            y, rest = 1975 + day // 366, day % 366
            m, d = 1 + rest % 12, 1 + rest % 28
            fields = [
                str(i),
                str(rng.randrange(-100000, 100000)),
                f"{rng.randrange(0, 10**6) / 100:.2f}",
                f"{y:04d}-{m:02d}-{d:02d}",
                f"{y:04d}-{m:02d}-{d:02d} {rng.randrange(24):02d}:{rng.randrange(60):02d}:{rng.randrange(60):02d}",
                f'"no {i}, ""{rng.randrange(1, 50)}"" cm"',
                rng.choice(words) + rng.choice(words),
                "" if i % 3 else "note",
                f"c{rng.randrange(10**6):06d}",
                "" if i % 5 == 0 else str(rng.randrange(1000)),
            ]
            lines.append(",".join(fields))
            if len(lines) == 10000:
                out.write("\n".join(lines) + "\n")
                lines = []
        if lines:
            out.write("\n".join(lines) + "\n")

if __name__ == "__main__":
    main()
