"""The trailer-mission scene "TrailerMission": ten haul routes out of one staging yard, where the
truck starts with its trailer coupled behind it. Each route is laid out from a list of straights
and turns, so the road, the zones and the props along it stay consistent."""
import math

from scenes.common import *  # noqa: F401,F403

# ---- the yard and the coupling -------------------------------------------------------------

# Every level starts in the yard, truck facing +Z. The trailer's coupling sits on the truck's
# hitch, so L2_Start places a coupled rig whichever level is played. The trailer's origin is
# the ground under its tandem axle, which carries it balanced; its drawbar reaches forward.
YARD = (0.0, 0.0, 0.0)
HITCH = (0.0, 0.9, -3.4)  # on the truck, in its frame
KINGPIN = 5.6             # trailer origin to its coupling, forward
TRAILER_START = (YARD[0] + HITCH[0], 0.0, YARD[2] + HITCH[2] - KINGPIN)

# Per level: the route as straights ("s", metres) and turns ("t", degrees, metres; positive
# toward +X), its events as (binding, metres along the route), and its muddy stretches (from,
# to metres: the tyres of truck and trailer lose grip there; no zone brakes the rig). Every
# route leaves the yard through the gate straight ahead. "end-N" counts back from the route's
# end.
LEVEL_PLAN = [
    dict(title="Yard run", goal="haul the trailer out to the finish gate", path=[("s", 60), ("t", -40, 70), ("s", 90), ("t", 30, 60), ("s", 80)],
         events=[("Complete_Level1", "end-10")]),
    dict(title="Woodcutters' track", goal="haul the logs along the track to the gate",
         path=[("s", 50), ("t", 35, 60), ("s", 70), ("t", -50, 80), ("s", 100)],
         events=[("Neutral_Btn", 120), ("Complete_Level1", "end-10")], mud=[(150, 175)]),
    dict(title="Timber drop", goal="bring the logs to the drop at the road's end", path=[("s", 50), ("t", -25, 50), ("s", 120), ("t", 40, 60),
                                    ("s", 70)],
         events=[("L3_Finish_point", "end-10")]),
    dict(title="Convoy road", goal="follow the road past the convoy to the gate", path=[("s", 50), ("t", 20, 40), ("s", 140), ("t", -30, 50),
                                    ("s", 90)],
         events=[("Level_Delay", 40), ("Complete_Level1", "end-10")], mud=[(90, 110), (230, 250)]),
    dict(title="Factory haul", goal="deliver the load to the factory gate", path=[("s", 60), ("t", -55, 80), ("s", 80), ("t", 45, 70),
                                     ("s", 70)],
         events=[("Neutral_Btn", 100), ("L7", "end-10")]),
    dict(title="Landslide valley", goal="through the valley to the finish gate",
         path=[("s", 50), ("t", 50, 70), ("s", 100), ("t", -30, 60), ("s", 80)],
         events=[("Level6_Delay", "end-10")], mud=[(120, 150)]),
    dict(title="Tunnel rescue", goal="through the tunnel to the stuck truck", path=[("s", 50), ("t", -30, 50), ("s", 160), ("t", 25, 50),
                                      ("s", 90)],
         events=[("Day_Env", 200), ("L7_Finish_point", "end-60"), ("L7", "end-10")]),
    dict(title="Quarry load", goal="haul the trailer to the quarry's dump truck", path=[("s", 60), ("t", 40, 60), ("s", 90), ("t", -45, 70),
                                    ("s", 80)],
         events=[("L8_Finish_point", "end-10")], mud=[(70, 90), (180, 200)]),
    dict(title="Rockfall pass", goal="over the pass to the dump truck", path=[("s", 50), ("t", -45, 70), ("s", 110), ("t", 35, 60),
                                      ("s", 70)],
         events=[("L9_Finish_point", "end-10")]),
    dict(title="Long haul", goal="the longest road, to the finish gate", path=[("s", 60), ("t", 30, 50), ("s", 110), ("t", -60, 90),
                                  ("s", 60), ("t", 30, 50), ("s", 60)],
         events=[("Neutral_Btn", 90), ("Complete_Level1", "end-10")], mud=[(130, 160), (300, 320)]),
]

GROUND = "#617a3c"


def centre_line(n, step=1.0):
    """Points (x, z, heading) every `step` metres along level n's route, from the yard."""
    x, z, h = YARD[0], YARD[2], 0.0
    pts = [(x, z, h)]
    for seg in LEVEL_PLAN[n]["path"]:
        if seg[0] == "s":
            length, turn = seg[1], 0.0
        else:
            length, turn = seg[2], math.radians(seg[1])
        k = int(round(length / step))
        for _ in range(k):
            h += turn / k
            x += math.sin(h) * step
            z += math.cos(h) * step
            pts.append((x, z, h))
    return pts


def length_of(n):
    return len(centre_line(n)) - 1


def at(n, s):
    """(x, z, heading) s metres along level n's route; "end-N" counts back from its end."""
    pts = centre_line(n)
    if isinstance(s, str):
        s = len(pts) - 1 - float(s[4:])
    i = max(0, min(len(pts) - 1, int(round(s))))
    return pts[i]


def beside(n, s, side, dist, y=0.0):
    """A point `dist` metres left (-1) or right (+1) of level n's route, s metres along it."""
    x, z, h = at(n, s)
    return (x + math.cos(h) * side * dist, y, z - math.sin(h) * side * dist)


def on_route(n, s, y=0.0):
    x, z, _ = at(n, s)
    return (x, y, z)


def yaw_at(n, s):
    return math.degrees(at(n, s)[2])


def route_points(n):
    pts = centre_line(n)
    out = [pts[i] for i in range(8, len(pts), 8)]
    if out[-1] != pts[-1]:
        out.append(pts[-1])
    return [[num(x), 0, num(z)] for x, z, _ in out]


def ground(parent, n):
    pts = centre_line(n)
    xs = [p[0] for p in pts]
    zs = [p[1] for p in pts]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    w, d = max(xs) - min(xs) + 240, max(zs) - min(zs) + 240
    road = [[num(YARD[0]), num(YARD[2] - 40)]]
    road += [[num(x), num(z)] for x, z, _ in pts[::8]]
    x, z, h = pts[-1]
    road.append([num(x + math.sin(h) * 40), num(z + math.cos(h) * 40)])
    mud = []
    for s0, s1 in LEVEL_PLAN[n].get("mud", []):
        # Discs along the stretch, overlapping so the mud runs unbroken across the road.
        for s in range(s0, s1 + 1, 8):
            x, z, _ = at(n, s)
            mud.append([num(x), num(z), 7])
    return Node("Ground", parent, pos=(cx, 0, cz),
                visual=shape("terrain", (w, 1, d), GROUND, cell=8, height=5, seed=31 + n,
                             roads=road, mud=mud))


def build_trailer(doc, trucks):
    """The flatbed trailer: a wheeled body of its own, hung on the hitch of the truck in play."""
    t = doc.root("Trailer", tag="Trailer", active=False, pos=TRAILER_START,
                 visual=shape("none"))
    # The body is the bed with its rails; its tyres lean it over as a real trailer's would, so
    # it takes a brisk 20 m turn at 40 km/h on all its wheels but rolls at full lock and top
    # speed (the rig test measures both).
    t.add("RigidBody", drag=0.01, size=[2.4, 2, 7], mass=800, chassis=[2.4, 0.7, 6.0],
          wheelRadius=0.55, suspension=0.5, wheelBase=1.2, track=2.3, stiffness=20,
          rollInfluence=1, hitchAt=list(HITCH), hitchOwn=[0, HITCH[1], KINGPIN], maxSwing=70,
          maxPitch=40)
    t.add("TrailerHitch", tractors=trucks)
    # The bed stops well short of the coupling so the rig can fold without the two meeting.
    Node("Bed", t, pos=(0, 1.25, 0), visual=shape("box", (2.5, 0.35, 6.0), "#6b6f75"))
    for side in (-1, 1):
        Node(f"Rail{'L' if side < 0 else 'R'}", t, pos=(side * 1.2, 1.65, 0),
             visual=shape("box", (0.12, 0.5, 6.0), "#8c3b2a"))
    Node("Drawbar", t, pos=(0, HITCH[1], (3.0 + KINGPIN) / 2),
         visual=shape("box", (0.25, 0.2, KINGPIN - 3.0 + 0.3), "#2b2b2b"))
    for i, dz in enumerate((-0.6, 0.6)):
        for side in (-1, 1):
            # A wheel's axle is its x: width 0.45, diameter 1.1.
            Node(f"Wheel{i}{'L' if side < 0 else 'R'}", t, pos=(side * 1.15, 0.55, dz),
                 visual=shape("wheel", (0.45, 1.1, 1.1), "#1b1b1b"))
    load = Node("Load", t, pos=(0, 1.95, 0), visual=shape("none"))
    for i in range(3):
        Node(f"Log{i}", load, pos=((i - 1) * 0.75, 0, 0), rot=(90, 0, 0),
             visual=shape("cylinder", (0.7, 5.6, 0.7), "#7a5230"))
    return t, load


def zone(parent, name, n, s, manager, op, size=16):
    x, z, _ = at(n, s)
    zn = Node(name, parent, pos=(x, 1, z))
    zn.add("BoxZone", size=[size, 6, size])
    zn.add("ZoneEvent", target=manager, component="GamePlayparking", op=op, tag="Player",
           once=True)
    return zn


def build_trailer_scene():
    doc = SceneDoc("TrailerMission")
    manager = doc.root("GameManager", visual=shape("none"))
    gameplay_sun(doc)

    # The chase camera is the trailer camera: L2_Start sets it back and up to keep both in view.
    chase = camera(None, "ChaseCam", (0, 4, -16))
    doc.roots.append(chase)
    audio, horn, stone_sound, coin_sound = gameplay_audio(doc)

    # ---- the trucks, parked out of sight until L2_Start brings the chosen one to the yard
    players = []
    for i in range(VEHICLES):
        t = doc.root(f"Truck{i}", tag="Player", active=False, pos=(-300 + i * 10, 0, -300),
                     visual=shape("truck", (2.6, 3.0, 6.0), TRUCK_COLORS[i]))
        lamp = Node("Headlights", t, pos=(0, 1.4, 3.2), visual=shape("none"))
        lamp.add("Light", color=[255, 250, 230], intensity=0.8, range=25)
        Node("Hitch", t, pos=(HITCH[0], HITCH[1], HITCH[2] + 0.2),
             visual=shape("box", (0.5, 0.3, 0.6), "#2b2b2b"))
        add_truck_handling(t, i, 14, 5, drag=0.01, size=[2, 2, 4])
        t.add("PlayerJeep", game=None)
        t.add("AudioSource", clip="engine", loop=True, playOnAwake=True, volume=0.6)
        players.append(t)
    chase.add("ChaseCamera", target=players[0], distance=9, height=3.5)
    trailer, trailer_wood = build_trailer(doc, players)

    # ---- the staging yard every level starts from
    yard = doc.root("Yard", pos=YARD, visual=shape("none"))
    Node("Apron", yard, pos=(0, 0.02, -8), visual=shape("box", (40, 0.05, 50), "#8d8a80"))
    for side in (-1, 1):
        Node(f"GatePost{'L' if side < 0 else 'R'}", yard, pos=(side * 9, 0, 22),
             visual=shape("cylinder", (0.6, 6, 0.6), "#d8b23a"))
    Node("GateBeam", yard, pos=(0, 6, 22), visual=shape("box", (18.6, 0.6, 0.6), "#d8b23a"))
    Node("Shed", yard, pos=(-16, 0, -20), visual=shape("building", (10, 6, 14), "#9a7b5a"))
    trailer_start = Node("TrailerStart", yard, pos=(TRAILER_START[0] - YARD[0], 0,
                                                    TRAILER_START[2] - YARD[2]))
    Node("ParkedTrailer", yard, pos=(8, 0.8, -6), visual=shape("box", (2.5, 1.6, 7), "#6b6f75"))

    # ---- the levels
    levels_root = doc.root("Levels", visual=shape("none"))
    levels, starts, finish_points = [], [], []
    by_level = {}
    for n in range(LEVELS):
        lv = Node(f"Level{n}", levels_root, active=False, visual=shape("none"))
        lv.add("Route", points=route_points(n), radius=4,
               objective=f"{LEVEL_PLAN[n]['title']}: {LEVEL_PLAN[n]['goal']}", finishBefore=6)
        # Every level's truck start is the yard's, where the trailer's coupling waits.
        starts.append(Node("StartPoint", lv, pos=YARD))
        ground(lv, n)
        fx, fz, fh = at(n, "end-6")
        # A gate over the road: the rig drives under its banner.
        finish_points.append(finish_gate(lv, (fx, 0, fz), math.degrees(fh)))
        # Props along the road.
        props = Node("Props", lv, visual=shape("none"))
        i = 0
        for s in range(30, length_of(n) - 10, 26):
            for side in (-1, 1):
                d = 16 + ((s * 7 + side * 13 + n * 5) % 15)
                kind = "tree" if (s // 26 + side + n) % 3 else "rock"
                size = (4, 9, 4) if kind == "tree" else (3, 2, 3)
                color = "#2f5a22" if kind == "tree" else "#7b7668"
                Node(f"{kind}{i}", props, pos=beside(n, s, side, d), visual=shape(kind, size, color))
                i += 1
        zones = Node("Zones", lv, visual=shape("none"))
        for op, s in LEVEL_PLAN[n]["events"]:
            zone(zones, op + "Zone", n, s, manager, op)
        levels.append(lv)
        by_level[n] = lv

    # Level 0: the intro camera flies round the yard.
    l0 = by_level[0]
    start_cam = camera(l0, "IntroCam", (-40, 25, -40), (25, 45, 0))
    start_cam.add("Animator", animation="intro_flight")
    # The direction arrows stand in the yard every level sets off from, pointing out through the
    # gate (every route leaves straight ahead): the first pair on the apron once the controls
    # show, the second past the gate once the rig is in place. Beside the road, where the chase
    # camera never flies through them; their tips point the way to go.
    arrows = []
    for k, zs in enumerate(((6, 14), (30, 40))):
        grp = Node(f"Arrows{k}", yard, active=False, visual=shape("none"))
        for i, z in enumerate(zs):
            Node(f"Arrow{i}", grp, pos=(-5.5, 1.8, z), rot=(90, 0, 0),
                 visual=shape("cone", (1.2, 1.6, 1.2), "#ffd21f"))
        arrows.append(grp)

    # Level 1: the woodcutters' clearing beside the gate, tidied away when the rig rolls out.
    l1 = by_level[1]
    cutting = Node("CuttingObjects", l1, pos=beside(1, 20, 1, 12), visual=shape("none"))
    for i in range(3):
        Node(f"Log{i}", cutting, pos=(0, 0.4, i * 1.2), rot=(0, 0, 90),
             visual=shape("cylinder", (0.8, 5, 0.8), "#6d4a2b"))
    wood_man = Node("WoodMan", l1, pos=beside(1, 22, 1, 15),
                    visual=shape("walker", (0.6, 1.8, 0.6), "#c46a2a"))
    l2_tree = Node("L2Tree", l1, active=False, pos=beside(1, 20, 1, 13),
                   visual=shape("tree", (5, 12, 5), "#2b5e20"))
    l2_dummy = Node("L2Dummy", l1, pos=beside(1, 10, -1, 10),
                    visual=shape("truck", (2.6, 3.0, 6.0), "#777777"))

    # Level 2: the timber drop at the end of the road.
    l2 = by_level[2]
    ex, ez, eh = at(2, "end-0")
    walkers, man_wood = [], []
    for i in range(2):
        path = Node(f"WalkPath{i}", l2, visual=shape("none"))
        wps = [Node(f"P{k}", path, pos=beside(2, "end-0", 1, 6 + k * 6, 0)) for k in range(5)]
        m = Node(f"Walker{i}", l2, pos=beside(2, "end-2", 1, 5 + i * 2.5),
                 visual=shape("walker", (0.6, 1.8, 0.6), ["#3a5fa0", "#a03a3a"][i]))
        m.add("Animator", animation="walk")
        m.add("WaypointMover", waypoints=wps, speed=0)
        walkers.append(m)
    for i in range(3):
        m = Node(f"ManCarryWood{i}", l2, active=False, pos=beside(2, "end-4", -1, 6 + i * 2),
                 visual=shape("walker", (0.6, 1.8, 0.6), "#7a5a2a"))
        Node("Wood", m, pos=(0, 1.6, 0), visual=shape("cylinder", (0.4, 3, 0.4), "#6d4a2b"))
        man_wood.append(m)
    hd = math.degrees(eh)
    drop_cams = [camera(l2, "DropCam0", on_route(2, "end-30", 6), (10, hd, 0), active=False),
                 camera(l2, "DropCam1", beside(2, "end-4", 1, 18, 4), (8, hd - 80, 0),
                        active=False),
                 camera(l2, "DropCam2", beside(2, "end-0", -1, 16, 3), (6, hd + 110, 0),
                        active=False)]

    # Level 3: the convoy on the lane beside the road; the first three buses stop at 8 s.
    l3 = by_level[3]
    lane = Node("BusLane", l3, visual=shape("none"))
    lane_pts = [Node(f"P{k}", lane, pos=beside(3, s, 1, 14))
                for k, s in enumerate(range(0, length_of(3) + 1, 10))]
    buses = []
    for i in range(4):
        s0 = 40 + i * 16
        b = Node(f"Bus{i}", l3, pos=beside(3, s0, 1, 14), rot=(0, yaw_at(3, s0), 0),
                 visual=shape("bus", (2.6, 3.2, 11), ["#d9a400", "#c23b22", "#2c7fb8",
                                                      "#5d9b3a"][i]))
        later = [p for k, p in enumerate(lane_pts) if k * 10 > s0]
        b.add("WaypointMover", waypoints=later, speed=5)
        buses.append(b)

    # Level 6: the tunnel with its daylight lamps, and the stuck truck the rope pulls out.
    l6 = by_level[6]
    tx, tz, th = at(6, 150)
    tunnel = Node("Tunnel", l6, pos=(tx, 0, tz), rot=(0, math.degrees(th), 0),
                  visual=shape("tunnel", (14, 9, 90), "#5f5f66"))
    night = Node("NightLights", tunnel, active=False, pos=(0, 7.5, 0), visual=shape("none"))
    night.add("Light", color=[120, 140, 255], intensity=0.6, range=60)
    day = Node("DayLights", tunnel, pos=(0, 7.5, 30), visual=shape("none"))
    day.add("Light", color=[255, 240, 200], intensity=1.0, range=60)
    lamp = Node("Lamp", tunnel, pos=(0, 7.5, -30), visual=shape("sphere", (0.8, 0.8, 0.8),
                                                               "#ffcc66"))
    lamp.add("Light", color=[255, 200, 120], intensity=0.8, range=30)
    # Past the end of the road, in view as the rig pulls up: the stuck truck and the pulley.
    ex6, ez6, eh6 = at(6, "end-0")
    fwd6, left6 = (math.sin(eh6), math.cos(eh6)), (-math.cos(eh6), math.sin(eh6))
    def ahead6(d, side):
        return (ex6 + fwd6[0] * d + left6[0] * side, 0, ez6 + fwd6[1] * d + left6[1] * side)
    sx, _, sz = ahead6(22, 9)
    stuck = Node("StuckTruck", l6, pos=(sx, -0.6, sz), rot=(4, math.degrees(eh6) + 30, 6),
                 visual=shape("truck", (2.6, 3.0, 6.0), "#8a6d3b"))
    px, _, pz = ahead6(12, 3)
    pulley = Node("Pulley", l6, active=False, pos=(px, 0, pz),
                  visual=shape("cylinder", (0.5, 3.5, 0.5), "#444444"))
    Node("Wheel", pulley, pos=(0, 3.2, 0), rot=(0, 0, 90),
         visual=shape("wheel", (0.3, 1.0, 1.0), "#999999"))
    dx, dz = sx - px, sz - pz
    rope_len = math.hypot(dx, dz)
    rope_obj = Node("Rope", l6, active=False, pos=((sx + px) / 2, 2.2, (sz + pz) / 2),
                    rot=(90, math.degrees(math.atan2(dx, dz)), 0),
                    visual=shape("cylinder", (0.12, rope_len, 0.12), "#d9c27a"))
    rope_obj.add("Animator", animation="rope_pull")

    # Levels 7 and 8: the dump trucks and their stones.
    l7, l8 = by_level[7], by_level[8]
    d7 = beside(7, "end-0", 1, 9)
    dump0 = Node("DumpTruck", l7, pos=d7, rot=(0, yaw_at(7, "end-0"), 0),
                 visual=shape("truck", (3, 3.6, 8), "#d0881c"))
    dump0.add("Animator", animation="dump")
    d8 = beside(8, "end-0", -1, 9)
    dump1 = Node("DumpTruck", l8, pos=d8, rot=(0, yaw_at(8, "end-0"), 0),
                 visual=shape("truck", (3, 3.6, 8), "#b86d12"))
    dump1.add("Animator", animation="dump")
    stones = [Node("StonesLoaded", dump0, pos=(0, 3.5, -1.5),
                   visual=shape("rock", (2.4, 1.2, 4), "#8b8578")),
              Node("StonesDumped", l7, active=False, pos=beside(7, "end-0", 1, 4),
                   visual=shape("rock", (5, 2, 5), "#8b8578")),
              Node("StonesSpare", l8, active=False, pos=beside(8, "end-0", -1, 20),
                   visual=shape("rock", (4, 2, 4), "#8b8578")),
              Node("StonesFalling", l8, active=False, pos=(d8[0], 4, d8[2]),
                   visual=shape("rock", (2.4, 1.2, 4), "#8b8578")),
              Node("StonesPile", l8, active=False, pos=beside(8, "end-0", -1, 4),
                   visual=shape("rock", (5, 2, 5), "#8b8578"))]

    # ---- what happens when a level opens: the rig rolls into the yard; level 0 flies its
    # intro camera first, the others hand over the controls at once.
    for n in range(LEVELS):
        opening = Node("Opening", by_level[n], visual=shape("none"))
        binds = [call(manager, "L2_Start", cls="GamePlayparking")]
        binds.append(call(manager, "Delay_Cam_L1" if n == 0 else "L1_Skip",
                          cls="GamePlayparking"))
        opening.add("EnableEvent", onEnable=binds)

    # ---- the interface
    def gp(op):
        return call(manager, op, cls="GamePlayparking")

    cv = canvas(doc)
    ui101 = Node("UI101", cv, ui=ui_fill())
    drive_controls(ui101)
    button(ui101, "HornBtn", "HORN", 1, 1, -420, -90, 110, 80, [gp("Horn_On")], color="#35506e")
    button(ui101, "PauseBtn", "II", 1, 0, -60, 60, 80, 80, [gp("Pause0")], color="#00000080")
    button(ui101, "TouchBtn", "TOUCH", 1, 0, -190, 60, 140, 60, [gp("Touch")], color="#35506e",
           text_size=20)
    button(ui101, "SteeringBtn", "WHEEL", 1, 0, -340, 60, 140, 60, [gp("Steering")],
           color="#35506e", text_size=20)
    gear = Node("GearIndicator", ui101, ui=ui_at(1, 1, -420, -210, 150, 70, "#00000080"))
    Node("Text", gear, ui={"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0], "text_size": 24,
                           "text_color": "#ffffff", "align": "center"}).add("UIText", text="DRIVE")
    boost = button(ui101, "BoostBtn", "BOOST", 1, 1, -420, -210, 150, 70, [], color="#c0392b",
                   active=False)
    boost.components[0][1]["onClick"] = [gp("Neutral_Truck1"), set_active(boost, False),
                                         set_active(gear, True)]
    button(ui101, "NeutralBtn", "N", 1, 1, -560, -90, 80, 80, [gp("Neutral_Truck1")],
           color="#35506e")
    hud_readouts(ui101)

    skip = button(cv, "SkipBtn", "SKIP", 1, 1, -130, -60, 180, 64, [gp("L1_Skip")],
                  color="#000000a0", active=False)
    notice(cv)

    pause = Node("PausePanel", cv, active=False, ui=ui_fill("#000000a0"))
    box = pause_box(pause)
    label(box, "Title", "PAUSED", 0.5, 0, 0, 60, 400, 60, size=44)
    button(box, "ResumeBtn", "RESUME", 0.5, 0.5, 0, -50, 300, 70, [gp("Resume")])
    button(box, "RestartBtn", "RESTART", 0.5, 0.5, 0, 40, 300, 70, [gp("Restart")],
           color="#8e6b23")
    button(box, "HomeBtn", "HOME", 0.5, 0.5, 0, 130, 300, 70, [gp("Home")], color="#6e3535")

    complete = Node("CompletePanel", cv, active=False, ui=ui_fill("#000000a0"))
    cbox = Node("Box", complete, ui=ui_at(0.5, 0.5, 0, 0, 640, 480, "#1f3a2a"))
    label(cbox, "Title", "HAUL COMPLETE", 0.5, 0, 0, 60, 560, 60, size=44, color="#ffd21f")
    coins = [Node(f"Coin{i}", cbox, active=False,
                  ui=ui_at(0.5, 0, -130 + i * 130, 160, 100, 100, "#ffd21f", image="coin"))
             for i in range(3)]
    total = reward_row(cbox)
    button(cbox, "RestartBtn", "RESTART", 0.5, 1, 100, -70, 180, 70, [gp("Restart")],
           color="#8e6b23")
    button(cbox, "HomeBtn", "HOME", 0.5, 1, -100, -70, 180, 70, [gp("Home")], color="#6e3535")

    fade = Node("FadePanel", cv, active=False, ui=ui_fill("#000000"))

    manager.add(
        "GamePlayparking",
        UI101=ui101, Pause_Panel=pause, Arrows=arrows, Players=players, Mud_Stone=[],
        waterprticles=[], coins=coins, Dummay_Position=[], hidepanel=[], Start_Cam=[start_cam],
        Game_Panels=[complete], Finish_Point=finish_points, Levels=levels,
        Start_Position=starts, Trailer_Start_Position=[trailer_start], Drop_Cam=drop_cams,
        Drop_Woods=[], Level_Man=walkers, Man_Carry_Wood=man_wood, Tunnel_light=[night, day],
        L4_Buses=buses, Pick_Genarator=[], Land_Sliding=[], mud=[], L8_Stones=stones,
        Seat_Belt=[], ChaseCam=chase, Trailer=trailer, Skip_L1_Btn=skip, High_Speed_Btn=boost,
        High_Speed_Btn1=gear, Trailer_Cam=chase, Fade_panel=fade, Cutting_Objects=cutting,
        Wood_Man=wood_man, Electric_Pool=None, Cutting_Man=None, L2_Cutting_man_Cam=None,
        Skip_L2_Btn=None, L2_Dummy=l2_dummy, Rock=None, L1_L2_L3_Objects=None,
        L2_L3_Objects=None, Genarator=None, TrailerWood=trailer_wood, Rope_Btn=None,
        L3_L4_Buildings=None, Genarator_L5=None, Crane0=None, L7_Stuck_Truck=stuck, pul=pulley,
        rope=rope_obj, factory=None, L6_L7_Tree=None, L2_Tree=l2_tree, Mud_Water=None,
        Tree=None, L6_L7_HideMud=None, Start_Cam_Anim=[start_cam], Tree_L2=[],
        L2_Truck=[dump0, dump1], L2_Man=None, L2_Dummy_Truck=None, Crane=None, rope1=rope_obj,
        Stone_Sound=stone_sound, Horn=horn, coinsound=coin_sound, totalCoins=total, li8=None,
        play=players)
    return doc
