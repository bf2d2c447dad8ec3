#!/usr/bin/env python3
"""Writes bench/scenes/Frame.json: the scene the frame benchmark plays.

1,000 objects in a tree of depth 3 (10 roots, 200 children, 790 leaves), 200 adder behaviours,
100 toggler sequences, 50 trigger zones 4 units apart and one body that drives through them.
"""
import json
import os

roots = []
leaf_count = 0
for r in range(10):
    mids = []
    for m in range(20):
        idx = r * 20 + m
        leaves = []
        n = 4 if idx < 190 else 3  # 190*4 + 10*3 = 790
        for l in range(n):
            leaves.append({"name": f"L{l}", "position": [l, 0, 0]})
            leaf_count += 1
        comps = [{"type": "BenchAdder", "fields": {"child": f"R{r}/M{m}/L0"}}]
        if idx < 100:
            comps.append({"type": "BenchToggler", "fields": {"leaf": f"R{r}/M{m}/L1"}})
        mids.append({"name": f"M{m}", "position": [0, 0, m], "components": comps,
                     "children": leaves})
    roots.append({"name": f"R{r}", "position": [r * 10, 0, 0], "children": mids})

# Zones on the last leaf of mids 100..149, one body on another leaf; all at world x = 500.
zone = 0
for idx in range(100, 150):
    r, m = divmod(idx, 20)
    leaf = roots[r]["children"][m]["children"][-1]
    world_base = [r * 10, 0, m]
    leaf["position"] = [500 - world_base[0], 0, 8 + zone * 4 - world_base[2]]
    leaf["components"] = [{"type": "BoxZone", "fields": {"size": [2, 2, 2]}}]
    leaf["tag"] = "Zone"
    zone += 1
body = roots[9]["children"][19]["children"][-1]
body["position"] = [500 - 90, 0, -19]
body["tag"] = "Player"
body["components"] = [{"type": "RigidBody", "fields": {"drag": 0, "size": [1, 1, 1]}},
                      {"type": "BenchDriver", "fields": {"speed": 20}}]

assert leaf_count == 790
out = os.path.join(os.path.dirname(__file__), "..", "bench", "scenes")
os.makedirs(out, exist_ok=True)
with open(os.path.join(out, "Frame.json"), "w") as f:
    json.dump({"name": "Frame", "objects": roots}, f, indent=1)
with open(os.path.join(out, "build_order.txt"), "w") as f:
    f.write("Frame\n")
