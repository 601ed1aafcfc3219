#!/usr/bin/env python3
"""bitmaptools.blit against a list model run by CPython: random copies between bitmaps and
within one bitmap (overlapping in every direction), with clipped destinations and skipped
source and destination values; and the argument checks.

    blit_vs_model.py KETCH
"""
import json
import os
import random
import shutil
import sys
import tempfile

from display_oracle import run_ketch

PROGRAM = r'''
import json
import bitmaptools
import displayio

def load(plan):
    b = displayio.Bitmap(plan["w"], plan["h"], 1 << plan["bits"])
    for i, v in enumerate(plan["values"]):
        b[i] = v
    return b

def dump(b):
    return [b[i] for i in range(b.width * b.height)]

with open("cases.json") as f:
    cases = json.load(f)
results = []
for case in cases:
    dest = load(case["dest"])
    source = dest if case["same"] else load(case["source"])
    kwargs = {k: case[k] for k in ("x1", "y1", "x2", "y2", "skip_source_index", "skip_dest_index") if k in case}
    try:
        bitmaptools.blit(dest, source, case["x"], case["y"], **kwargs)
        results.append(dump(dest))
    except Exception as e:
        results.append(type(e).__name__)
with open("results.json", "w") as f:
    json.dump(results, f)
print("done")
'''


def model_blit(dest, source, x, y, x1=0, y1=0, x2=None, y2=None, skip_source_index=None, skip_dest_index=None):
    """Copies through a snapshot of the source, so overlap cannot matter."""
    dw, dh = dest["w"], dest["h"]
    sw, sh = source["w"], source["h"]
    x2 = sw if x2 is None else x2
    y2 = sh if y2 is None else y2
    if not (0 <= x <= dw and 0 <= y <= dh and 0 <= x1 <= sw and x1 <= x2 <= sw and 0 <= y1 <= sh and y1 <= y2 <= sh):
        return "ValueError"
    if dest["bits"] < source["bits"]:
        return "ValueError"
    snapshot = list(source["values"])
    out = list(dest["values"])
    mask = (1 << dest["bits"]) - 1
    for j in range(y2 - y1):
        for i in range(x2 - x1):
            tx, ty = x + i, y + j
            if tx >= dw or ty >= dh:
                continue
            value = snapshot[(y1 + j) * sw + x1 + i]
            if skip_dest_index is not None and out[ty * dw + tx] == skip_dest_index:
                continue
            if skip_source_index is not None and value == skip_source_index:
                continue
            out[ty * dw + tx] = value & mask
    return out


def random_bitmap(rng, bits):
    w, h = rng.randint(1, 9), rng.randint(1, 9)
    return {"w": w, "h": h, "bits": bits, "values": [rng.randrange(1 << bits) for _ in range(w * h)]}


def random_case(rng):
    same = rng.random() < 0.5
    dest = random_bitmap(rng, rng.choice((1, 2, 4, 8)))
    source = dest if same else random_bitmap(rng, rng.choice((1, 2, 4, 8)))
    case = {"dest": dest, "source": source, "same": same,
            "x": rng.randint(0, dest["w"] + (1 if rng.random() < 0.1 else 0)),
            "y": rng.randint(0, dest["h"])}
    if rng.random() < 0.8:
        case["x1"] = rng.randint(0, source["w"])
        case["x2"] = rng.randint(case["x1"], source["w"]) if rng.random() < 0.9 else source["w"] + 1
        case["y1"] = rng.randint(0, source["h"])
        case["y2"] = rng.randint(case["y1"], source["h"])
    if rng.random() < 0.3:
        case["skip_source_index"] = rng.randrange(1 << source["bits"])
    if rng.random() < 0.3:
        case["skip_dest_index"] = rng.randrange(1 << dest["bits"])
    return case


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    rng = random.Random(26)
    cases = [random_case(rng) for _ in range(600)]
    # The four directions of an overlapping copy within one bitmap, by one pixel each way.
    base = {"w": 6, "h": 5, "bits": 8, "values": list(range(30))}
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, -1)):
        cases.append({"dest": base, "source": base, "same": True, "x": 1 + dx, "y": 1 + dy,
                      "x1": 1, "y1": 1, "x2": 5, "y2": 4})
    folder = tempfile.mkdtemp(prefix="blit-")
    with open(os.path.join(folder, "cases.json"), "w") as f:
        json.dump(cases, f)
    with open(os.path.join(folder, "program.py"), "w") as f:
        f.write(PROGRAM)
    output, status = run_ketch(sys.argv[1], "program.py", folder)
    if status != 0:
        print("ketch failed:\n" + output)
        return 1
    with open(os.path.join(folder, "results.json")) as f:
        results = json.load(f)
    shutil.rmtree(folder)
    failures = []
    for n, (case, got) in enumerate(zip(cases, results)):
        kwargs = {k: case[k] for k in ("x1", "y1", "x2", "y2", "skip_source_index", "skip_dest_index") if k in case}
        expected = model_blit(case["dest"], case["source"], case["x"], case["y"], **kwargs)
        if got != expected:
            failures.append("case %d %s: got %s, expected %s" % (n, json.dumps(case)[:300], got, expected))
    for line in failures[:20]:
        print(line)
    print("%d of %d blits differ" % (len(failures), len(cases)) if failures else "all %d blits agree" % len(cases))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
