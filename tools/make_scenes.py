#!/usr/bin/env python3
"""Writes the game's scene files and build order into assets/scenes/.

Each scene is laid out in code by its own module under tools/scenes/. Run this after a change
and commit its output:

    python3 tools/make_scenes.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from scenes.common import OUT  # noqa: E402
from scenes.garage import build_garage  # noqa: E402
from scenes.menus import build_main_menu  # noqa: E402
from scenes.mission import build_sample_scene  # noqa: E402
from scenes.mode_selection import build_mode_selection  # noqa: E402
from scenes.parking import build_parking_scene  # noqa: E402
from scenes.splash import build_splash  # noqa: E402
from scenes.trailer import build_trailer_scene  # noqa: E402

BUILD_ORDER = ["Splash", "MainMenu", "Garage", "Mode Selection", "SampleScene", "ParkingMode",
               "TrailerMission"]


def main():
    os.makedirs(OUT, exist_ok=True)
    docs = [build_splash(), build_main_menu(), build_garage(), build_mode_selection(),
            build_sample_scene(), build_parking_scene(), build_trailer_scene()]
    for d in docs:
        print(d.write())
    with open(os.path.join(OUT, "build_order.txt"), "w") as f:
        f.write("# Scene names by build index; index 0 is launched first.\n")
        for name in BUILD_ORDER:
            f.write(name + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
