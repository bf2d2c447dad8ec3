"""The parking scene "ParkingMode": ten parking yards, one per level, each a lane of straight
stretches from a start point to a goal bay "Finish1", lined with kerbs, walls, cones and parked
trucks tagged "Fail0". Laid out with the mission scene's conventions: a level root per level in
a region of its own, carrying its Route, its start point and its zones."""
import math

from scenes.common import *  # noqa: F401,F403

PARKING_LEVELS = 10
LANE = 7.0        # half the lane's width: the kerbs stand this far from its centre line
CORNER = 14.0     # no kerb this close to a corner, where the trucks cut across
CHAMFER = 6.0     # how far before and after a corner the route cuts across it
BAY = 4.0         # the bay's half length along its stretch
NEIGHBOUR = 6.0   # the parked trucks beside the bay, centre to centre

GROUND = "#5d7a3a"
ASPHALT = "#74705f"
KERB = "#c9c1a8"
PAINT = "#f2efe6"
CONE = "#ff7a1a"
WALL = "#9a8f7e"

# Each yard as the corners of its lane, from the start point to the bay's centre (local metres,
# +Z forward). Stretches are straight and axis-aligned, so every kerb is an upright box.
YARDS = [
    dict(title="First bay", path=[(0, 0), (0, 60)]),
    dict(title="Right turn", path=[(0, 0), (0, 40), (40, 40)]),
    dict(title="Left turn", path=[(0, 0), (0, 45), (-40, 45)]),
    dict(title="Dogleg", path=[(0, 0), (0, 30), (32, 30), (32, 72)]),
    dict(title="Dogleg left", path=[(0, 0), (0, 35), (-32, 35), (-32, 76)]),
    dict(title="Turn back", path=[(0, 0), (0, 42), (36, 42), (36, 8)]),
    dict(title="Loading dock", path=[(0, 0), (0, 32), (38, 32), (38, 66), (4, 66)]),
    dict(title="Back row", path=[(0, 0), (0, 52), (-36, 52), (-36, 16)]),
    dict(title="Long haul", path=[(0, 0), (0, 32), (-32, 32), (-32, 68), (6, 68)]),
    dict(title="Tight yard", path=[(0, 0), (0, 28), (32, 28), (32, 58), (-4, 58), (-4, 92)]),
]
assert len(YARDS) == PARKING_LEVELS


def origin(n):
    return ((n % 5) * 220.0 - 440.0, 0.0, (n // 5) * 240.0 - 120.0)


def unit(a, b):
    dx, dz = b[0] - a[0], b[1] - a[1]
    d = math.hypot(dx, dz)
    return dx / d, dz / d, d


def yaw_of(dx, dz):
    return math.degrees(math.atan2(dx, dz))


def route_points(path):
    """Points every 6 m along the lane, ending in the bay. Corners are cut on a chamfer
    as a driver would, so the truck swings wide of neither kerb."""
    pts = []
    for i, (a, b) in enumerate(zip(path, path[1:])):
        ux, uz, d = unit(a, b)
        k0 = 0.0 if i == 0 else CHAMFER
        # The route runs on past the bay's centre, so the truck is well inside before it stops.
        k1 = d + 1.5 if i == len(path) - 2 else d - CHAMFER
        k = k0 + 6.0 if i == 0 else k0
        while k < k1 - 0.5:
            pts.append((a[0] + ux * k, a[1] + uz * k))
            k += 6.0
        pts.append((a[0] + ux * k1, a[1] + uz * k1))
    return pts


def upright(parent, name, tag, centre, along, across, ux, uz, height, color, kind="box"):
    """A box standing on the ground, `along` long in the stretch's direction."""
    sx, sz = (across, along) if ux == 0 else (along, across)
    n = Node(name, parent, tag=tag, pos=(centre[0], height / 2, centre[1]),
             visual=shape(kind, (sx, height, sz), color))
    if tag == "Fail0":
        n.add("BoxZone", size=[num(sx), 3, num(sz)])
    return n


def build_yard(n, lv, zones, deco):
    path = YARDS[n]["path"]
    o = origin(n)
    last = len(path) - 2
    kerb_i = 0
    for i, (a, b) in enumerate(zip(path, path[1:])):
        ux, uz, d = unit(a, b)
        px, pz = uz, -ux  # to the right of the way in
        # The lane's surface, over its corners too.
        c = ((a[0] + b[0]) / 2, (a[1] + b[1]) / 2)
        sx, sz = (2 * LANE, d + 2 * LANE) if ux == 0 else (d + 2 * LANE, 2 * LANE)
        Node(f"Lane{i}", deco, pos=(c[0], 0.02, c[1]),
             visual=shape("box", (sx, 0.04, sz), ASPHALT))
        k0 = -LANE if i == 0 else CORNER
        k1 = d - (BAY + 2 if i == last else CORNER)
        if k1 - k0 > 2:
            for side in (-1, 1):
                mid = (k0 + k1) / 2
                centre = (a[0] + ux * mid + px * side * LANE, a[1] + uz * mid + pz * side * LANE)
                upright(zones, f"Kerb{kerb_i}", "Fail0", centre, k1 - k0, 0.6, ux, uz, 0.35,
                        KERB)
                kerb_i += 1
        if i > 0:
            # A cone on the outside of the corner the lane turned at.
            pux, puz, _ = unit(path[i - 1], a)
            cx = a[0] + (pux - ux) * (LANE + 1.5)
            cz = a[1] + (puz - uz) * (LANE + 1.5)
            cone = Node(f"CornerCone{i}", zones, tag="Fail0", pos=(cx, 0.5, cz),
                        visual=shape("cone", (0.8, 1.0, 0.8), CONE))
            cone.add("BoxZone", size=[1, 3, 1])
    # The bay at the end of the last stretch: the goal, the parked trucks either side, the wall.
    a, b = path[-2], path[-1]
    ux, uz, _ = unit(a, b)
    px, pz = uz, -ux
    goal = Node("Finish1", zones, tag="Finish1", pos=(b[0], 1, b[1]))
    # Small along the way in: the goal counts once the truck is well inside the bay.
    gx, gz = (3, 1) if ux == 0 else (1, 3)
    goal.add("BoxZone", size=[gx, 6, gz])
    for j, side in enumerate((-1, 1)):
        parked = (b[0] + px * side * NEIGHBOUR, b[1] + pz * side * NEIGHBOUR)
        t = upright(zones, f"ParkedTruck{j}", "Fail0", parked, 5.5, 2.4, ux, uz, 2.8,
                    ["#7d8a96", "#8a6f5a"][j], kind="truck")
        t.rot = (0, yaw_of(ux, uz), 0)
        t.visual["size"] = vec((2.4, 2.8, 5.5))
    for k, off in enumerate((-1.5, -0.5, 0.5, 1.5)):
        line = (b[0] + px * off * NEIGHBOUR, b[1] + pz * off * NEIGHBOUR)
        upright(deco, f"BayLine{k}", "Untagged", line, 2 * BAY + 1, 0.15, ux, uz, 0.06, PAINT)
    wall = (b[0] + ux * (BAY + 3.5), b[1] + uz * (BAY + 3.5))
    upright(zones, "BackWall", "Fail0", wall, 1.0, 4 * NEIGHBOUR, ux, uz, 1.6, WALL)
    mark = Node("BayMark", deco, pos=(b[0], 0.05, b[1]),
                visual=shape("box", (2.8, 0.05, 2.8), "#ffd21f"))
    mark.rot = (0, yaw_of(ux, uz) + 45, 0)
    # Behind the start: the yard's gate, a wall the truck backs into.
    s0, s1 = path[0], path[1]
    ux, uz, _ = unit(s0, s1)
    gate = (s0[0] - ux * (LANE + 2), s0[1] - uz * (LANE + 2))
    upright(zones, "GateWall", "Fail0", gate, 1.0, 2 * LANE + 1, ux, uz, 1.6, WALL)


def build_ground(n, lv):
    path = YARDS[n]["path"]
    xs = [p[0] for p in path]
    zs = [p[1] for p in path]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    o = origin(n)
    roads = [[num(o[0] + x), num(o[2] + z)] for x, z in path]
    Node("Ground", lv, pos=(cx, 0, cz),
         visual=shape("terrain", (max(xs) - min(xs) + 120, 1, max(zs) - min(zs) + 120), GROUND,
                      cell=6, height=2, seed=40 + n, roads=roads, mud=[], water=[]))
    # Trees round the yard, clear of the lane.
    trees = Node("Trees", lv, visual=shape("none"))
    k = 0
    for i in range(14):
        a = i * 2 * math.pi / 14 + n
        tx = cx + math.cos(a) * (max(xs) - min(xs) + 60) / 2
        tz = cz + math.sin(a) * (max(zs) - min(zs) + 60) / 2
        Node(f"tree{k}", trees, pos=(tx, 0, tz), visual=shape("tree", (4, 9, 4), "#2f5a22"))
        k += 1


def build_parking_scene():
    doc = SceneDoc("ParkingMode")
    manager = doc.root("ParkingManager", visual=shape("none"))
    gameplay_sun(doc)

    # The two parking trucks; each carries its own chase view and, first, the parked lights.
    players = []
    for i, color in enumerate(["#d35400", "#16a085"]):
        t = doc.root(f"ParkingTruck{i}", tag="Player", active=False, pos=(-700 + i * 10, 0, -500),
                     visual=shape("truck", (2.6, 3.0, 6.0), color))
        Node("ParkedLights", t, active=False, pos=(0, 3.3, 0),
             visual=shape("sphere", (0.7, 0.7, 0.7), "#27ae60"))
        camera(t, "TruckCam", (0, 5.5, -11), (16, 0, 0))
        t.add("RigidBody", drag=0.01, size=[2, 2, 4])
        t.add("VehicleController", acceleration=4, maxSpeed=8)
        t.add("ParkingPlayerScript", park=manager)
        t.add("AudioSource", clip="engine", loop=True, playOnAwake=True, volume=0.6)
        players.append(t)

    levels_root = doc.root("Levels", visual=shape("none"))
    levels, starts = [], []
    for n in range(PARKING_LEVELS):
        path = YARDS[n]["path"]
        lv = Node(f"Level{n}", levels_root, active=False, pos=origin(n), visual=shape("none"))
        o = origin(n)
        lv.add("Route", points=[vec((o[0] + x, 0, o[2] + z)) for x, z in route_points(path)],
               radius=3, objective=f"{YARDS[n]['title']}: park in the yellow bay",
               finishBefore=1.5)
        ux, uz, _ = unit(path[0], path[1])
        starts.append(Node("StartPoint", lv, pos=(path[0][0], 0, path[0][1]),
                           rot=(0, yaw_of(ux, uz), 0), visual=shape("none")))
        # Seen while the level loads, before a truck is in play.
        xs = [p[0] for p in path]
        zs = [p[1] for p in path]
        cam = camera(lv, "OverviewCam", ((min(xs) + max(xs)) / 2, 55, min(zs) - 30), (50, 0, 0))
        cam.components[0][1]["depth"] = -1
        build_ground(n, lv)
        deco = Node("Yard", lv, visual=shape("none"))
        zones = Node("Zones", lv, visual=shape("none"))
        build_yard(n, lv, zones, deco)
        levels.append(lv)

    # ---- the interface
    cv = canvas(doc)
    ui101 = Node("UI101", cv, ui=ui_fill())
    drive_controls(ui101)
    pc = "ParkingMode"
    button(ui101, "PauseBtn", "II", 1, 0, -60, 60, 80, 80, [call(manager, "Pause", cls=pc)],
           color="#00000080")
    button(ui101, "TouchBtn", "TOUCH", 1, 0, -190, 60, 140, 60, [call(manager, "Touch", cls=pc)],
           color="#35506e", text_size=20)
    button(ui101, "SteeringBtn", "WHEEL", 1, 0, -340, 60, 140, 60,
           [call(manager, "Steering", cls=pc)], color="#35506e", text_size=20)
    hud_readouts(ui101)

    # The loading overlay, the notice over it, then the panels, which cover both.
    loading = Node("Loading", cv, ui=ui_fill("#101820"))
    label(loading, "Text", "LOADING...", 0.5, 0.5, 0, 0, 500, 80, size=48)
    Node("Bar", loading, ui=ui_at(0.5, 0.5, 0, 80, 600, 16, "#ffd21f"))
    notice(cv)

    pause = Node("PausePanel", cv, active=False, ui=ui_fill("#000000a0"))
    box = pause_box(pause)
    label(box, "Title", "PAUSED", 0.5, 0, 0, 60, 400, 60, size=44)
    button(box, "ResumeBtn", "RESUME", 0.5, 0.5, 0, -50, 300, 70,
           [call(manager, "Resume", cls=pc)])
    button(box, "RestartBtn", "RESTART", 0.5, 0.5, 0, 40, 300, 70,
           [call(manager, "Restart", cls=pc)], color="#8e6b23")
    button(box, "HomeBtn", "HOME", 0.5, 0.5, 0, 130, 300, 70, [call(manager, "Home", cls=pc)],
           color="#6e3535")
    ads_panel = Node("AdPanel", cv, active=False, ui=ui_at(0.5, 1, 0, -60, 600, 100, "#ffffff30"))
    label(ads_panel, "Text", "Advertisement", 0.5, 0.5, 0, 0, 400, 40, size=20, color="#dddddd")
    ads_loading = Node("AdLoading", cv, active=False, ui=ui_fill("#000000c0"))
    label(ads_loading, "Text", "Loading ad...", 0.5, 0.5, 0, 0, 400, 60, size=30)

    complete = Node("CompletePanel", cv, active=False, ui=ui_fill("#000000a0"))
    cbox = Node("Box", complete, ui=ui_at(0.5, 0.5, 0, 0, 640, 480, "#1f3a2a"))
    label(cbox, "Title", "PARKED!", 0.5, 0, 0, 60, 560, 60, size=44, color="#ffd21f")
    coins = [Node(f"Coin{i}", cbox, active=False,
                  ui=ui_at(0.5, 0, -130 + i * 130, 160, 90, 90, "#ffd21f", image="coin"))
             for i in range(3)]
    total = reward_row(cbox)
    button(cbox, "NextBtn", "NEXT", 0.5, 1, 180, -70, 180, 70, [call(manager, "Next", cls=pc)])
    button(cbox, "RestartBtn", "RESTART", 0.5, 1, 0, -70, 160, 70,
           [call(manager, "Restart", cls=pc)], color="#8e6b23")
    button(cbox, "HomeBtn", "HOME", 0.5, 1, -180, -70, 160, 70, [call(manager, "Home", cls=pc)],
           color="#6e3535")

    fade = Node("FadePanel", cv, active=False, ui=ui_fill("#000000e0"))
    label(fade, "Text", "CAREFUL! TRY AGAIN", 0.5, 0.5, 0, 0, 700, 80, size=48, color="#e8c872")

    manager.add("ParkingMode", UI101=ui101, fadepanel=fade, load0=loading, adsloading=ads_loading,
                adspanell=ads_panel, Levels=levels, panels=[complete, pause], player=players,
                player_Pos=starts, coins=coins, totalCoins=total)
    return doc
