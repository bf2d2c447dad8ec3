"""The mission scene "SampleScene": ten levels laid out from one curve each, so every route,
zone and prop stays consistent."""
import math

from scenes.common import *  # noqa: F401,F403

# ---- the world of the mission scene --------------------------------------------------------

# Level n sits in its own region; its route runs from the region's origin along +Z.
def origin(n):
    return ((n % 5) * 600.0 - 1200.0, 0.0, (n // 5) * 700.0 - 350.0)


def bend(amplitude, period, start=0.0):
    """x(z): straight until `start`, then a gentle S-bend (zero slope where it begins)."""
    def f(z):
        if z <= start:
            return 0.0
        return amplitude * (1 - math.cos(2 * math.pi * (z - start) / period))
    return f


def slope(f, z):
    return (f(z + 0.5) - f(z - 0.5))


# Per level: route length, curve, and the zones along it as (tag, z_from, z_to). Zones tagged
# "event:OP" bind the controller's operation OP through a ZoneEvent; "restart:L" / "restart:R"
# sit beside the route on the left or right.
LEVEL_PLAN = [
    dict(title="Mud road", goal="through the mud and the ford to the finish gate", length=360, curve=bend(9, 300),
         zones=[("mud", 60, 90), ("Splash", 120, 135), ("SpeedDown", 170, 176),
                ("mud", 205, 230), ("restart:L", 255, 290), ("Finish", "end-14", "end-6")]),
    dict(title="River bend", goal="along the river to the finish gate", length=340, curve=bend(11, 280, 20),
         zones=[("event:L2_Start", -4, 4), ("Splash", 90, 105), ("mud", 150, 175),
                ("restart:R", 200, 240), ("Finish", "end-14", "end-6")]),
    dict(title="Village", goal="bring the truck to the woodcutters at the road's end",
         length=330, curve=bend(-10, 260),
         zones=[("mud", 70, 95), ("SpeedDown", 130, 136), ("mud", 165, 190),
                ("Splash", 230, 245), ("event:L3_Finish_point", "end-14", "end-6")]),
    dict(title="Bus convoy", goal="keep clear of the buses and reach the finish gate",
         length=380, curve=bend(-8, 320),
         zones=[("SpeedDown", 110, 116), ("mud", 150, 175), ("Splash", 230, 245),
                ("restart:L", 280, 320), ("Finish", "end-14", "end-6")]),
    dict(title="Factory yard", goal="past the factory to the finish gate", length=360, curve=bend(10, 300, 30),
         zones=[("SpeedDown", 90, 96), ("mud", 130, 160), ("Splash", 200, 215),
                ("Finish", "end-14", "end-6")]),
    dict(title="Landslide", goal="keep going when the rocks come down", length=380, curve=bend(-12, 340),
         zones=[("SpeedUp", 120, 126), ("mud", 230, 255), ("restart:R", 280, 320),
                ("Finish", "end-14", "end-6")]),
    dict(title="Tunnel", goal="through the tunnel to the end of the road", length=400, curve=bend(12, 240, 280),
         zones=[("light", 120, 126), ("Night", 140, 146), ("lighton", 190, 196),
                ("Day", 255, 261), ("mud", 300, 320), ("event:L7", "end-14", "end-6")]),
    dict(title="Quarry", goal="drive to the dump truck at the quarry", length=360, curve=bend(10, 280),
         zones=[("mud", 80, 105), ("Splash", 150, 165), ("restart:L", 200, 230),
                ("event:L8_Finish_point", "end-14", "end-6")]),
    dict(title="Rockfall pass", goal="over the pass to the dump truck", length=380, curve=bend(-9, 300, 40),
         zones=[("mud", 100, 125), ("Splash", 190, 205), ("restart:R", 240, 280),
                ("event:L9_Finish_point", "end-14", "end-6")]),
    dict(title="Final run", goal="the whole way to the finish gate", length=420, curve=bend(9, 320),
         zones=[("mud", 60, 85), ("Splash", 120, 135), ("SpeedDown", 170, 176),
                ("mud", 210, 235), ("restart:L", 280, 320), ("restart:R", 280, 320),
                ("Finish", "end-14", "end-6")]),
]

GROUND = "#5d7a3a"
ROAD = "#8a7455"
MUD = "#4a3823"
WATER = "#3f6f9a"


def world_at(n, x, z, y=0.0):
    o = origin(n)
    return (o[0] + x, o[1] + y, o[2] + z)


def route_local(n):
    plan = LEVEL_PLAN[n]
    f = plan["curve"]
    pts = []
    z = 8.0
    while z < plan["length"]:
        pts.append((f(z), z))
        z += 8.0
    pts.append((f(plan["length"]), float(plan["length"])))
    return pts


def beside(n, z, side, dist, y=0.0):
    """A world point `dist` metres left (-1) or right (+1) of level n's route at z."""
    f = LEVEL_PLAN[n]["curve"]
    return world_at(n, f(z) + side * dist, z, y)


def zone_span(n, z0, z1):
    """Zone ends along the route; "end-14" counts back from the route's end."""
    L = LEVEL_PLAN[n]["length"]
    def at(z):
        return L - float(z[4:]) if isinstance(z, str) else float(z)
    return at(z0), at(z1)


def zone_box(n, z0, z1, margin=7.0):
    """Centre (local) and size of an axis-aligned zone covering the route between z0 and z1."""
    f = LEVEL_PLAN[n]["curve"]
    xs = [f(z0 + (z1 - z0) * i / 8) for i in range(9)]
    x_lo, x_hi = min(xs) - margin, max(xs) + margin
    return ((x_lo + x_hi) / 2, 1.0, (z0 + z1) / 2), (x_hi - x_lo, 6.0, z1 - z0)


def build_terrain_template(doc):
    t = doc.template("Terain0", visual=shape("none"))
    Node("Base", t, pos=(0, -0.2, 225), visual=shape("box", (3400, 0.2, 1900), "#4c6630"))
    for n in range(LEVELS):
        plan = LEVEL_PLAN[n]
        f = plan["curve"]
        o = origin(n)
        road = [[num(o[0] + f(0)), num(o[2] - 30)]]
        road += [[num(o[0] + x), num(o[2] + z)] for x, z in [(f(0), 0)] + route_local(n)]
        road.append([num(o[0] + f(plan["length"])), num(o[2] + plan["length"] + 40)])
        mud, water = [], []
        for tag, z0, z1 in plan["zones"]:
            z0, z1 = zone_span(n, z0, z1)
            zc = (z0 + z1) / 2
            if tag == "mud":
                r = (z1 - z0) / 2 + 3
                mud.append([num(o[0] + f(zc)), num(o[2] + zc), num(r)])
            elif tag == "Splash":
                r = (z1 - z0) / 2 + 6
                water.append([num(o[0] + f(zc)), num(o[2] + zc), num(r)])
            elif tag.startswith("restart"):
                side = -1 if tag.endswith("L") else 1
                p = beside(n, zc, side, 30)
                water.append([num(p[0]), num(p[2]), 12])
        Node(f"Ground{n}", t, pos=(o[0], 0, o[2] + plan["length"] / 2),
             visual=shape("terrain", (560, 1, plan["length"] + 140), GROUND, cell=8, height=6,
                          seed=11 + n, roads=road, mud=mud, water=water))
    return t


def build_props_template(doc):
    t = doc.template("props", visual=shape("none"))
    for n in range(LEVELS):
        plan = LEVEL_PLAN[n]
        grp = Node(f"Props{n}", t, visual=shape("none"))
        i = 0
        for z in range(20, plan["length"], 28):
            for side in (-1, 1):
                d = 20 + ((z * 7 + side * 13 + n * 5) % 17)
                p = beside(n, z, side, d)
                kind = "tree" if (z // 28 + side + n) % 3 else "rock"
                size = (4, 9, 4) if kind == "tree" else (3, 2, 3)
                color = "#2f5a22" if kind == "tree" else "#7b7668"
                Node(f"{kind}{i}", grp, pos=p, visual=shape(kind, size, color))
                i += 1
    return t


def group_in_levels(parent, name, levels, kind, size, color, side, dist, zs, active=False):
    """A shared scenery group with pieces beside the routes of several levels."""
    g = Node(name, parent, active=active, visual=shape("none"))
    i = 0
    for n in levels:
        for z in zs:
            Node(f"{kind}{i}", g, pos=beside(n, z, side, dist), visual=shape(kind, size, color))
            i += 1
    return g


def build_sample_scene():
    doc = SceneDoc("SampleScene")
    terrain = build_terrain_template(doc)
    props = build_props_template(doc)

    manager = doc.root("GameManager", visual=shape("none"))
    gameplay_sun(doc)

    # Cameras: the gameplay camera follows the selected truck; the others belong to scenes.
    chase = camera(None, "ChaseCam", (0, 4, -8))
    doc.roots.append(chase)
    audio, horn, stone_sound, coin_sound = gameplay_audio(doc)
    seat_belt_sound = Node("SeatBeltSound", audio, active=False)
    seat_belt_sound.add("AudioSource", clip="click", playOnAwake=True)

    # ---- the trucks
    players, jeeps = [], []
    for i in range(VEHICLES):
        t = doc.root(f"Truck{i}", tag="Player", active=False, pos=(-1500 + i * 10, 0, -600),
                     visual=shape("truck", (2.6, 3.0, 6.0), TRUCK_COLORS[i]))
        # Shown at the finish: the crowd at the line cheers.
        Node("FinishLights", t, active=False, pos=(0, 3.2, 0),
             visual=shape("sphere", (0.6, 0.6, 0.6), "#ff9d00")).add(
                 "AudioSource", clip="crowd", playOnAwake=True, volume=0.8)
        lamp = Node("Headlights", t, pos=(0, 1.4, 3.2), visual=shape("none"))
        lamp.add("Light", color=[255, 250, 230], intensity=0.8, range=25)
        # The vehicle model: a chassis box clear of the wheels' travel, wheels where they are
        # drawn (a 6 m truck: 3.7 m between axles, 2.1 m between wheels).
        add_truck_handling(t, i, 16, 6, drag=0.01, size=[2, 2, 4], mass=1500,
                           chassis=[2.4, 1.4, 5.6], wheelRadius=0.54, suspension=0.8,
                           wheelBase=3.7, track=2.1)
        t.add("PlayerJeep", game=manager)
        t.add("AudioSource", clip="engine", loop=True, playOnAwake=True, volume=0.6)
        players.append(t)
        jeeps.append(t)
    chase.add("ChaseCamera", target=players[0], distance=9, height=3.5)

    # ---- shared scenery the intros switch on, by level
    world = doc.root("World", visual=shape("none"))
    rock = group_in_levels(world, "Rock", [0, 1, 2], "rock", (5, 3.5, 5), "#85806f", -1, 14,
                           [40, 150, 260])
    l123 = group_in_levels(world, "L1_L2_L3_Objects", [0, 1, 2], "box", (6, 3, 4), "#9c6b3c", 1,
                           16, [50, 200])
    l23 = group_in_levels(world, "L2_L3_Objects", [1, 2, 9], "building", (8, 5, 8), "#b49a7a", 1,
                          24, [120, 280])
    l34 = group_in_levels(world, "L3_L4_Buildings", [2, 3, 4], "building", (12, 10, 12),
                          "#a3a7ad", -1, 30, [100, 230])
    crane = Node("Crane0", world, active=False, pos=beside(4, 180, 1, 28),
                 visual=shape("cylinder", (1.5, 26, 1.5), "#e3b11c"))
    Node("Boom", crane, pos=(-8, 13, 0), visual=shape("box", (18, 1, 1), "#e3b11c"))
    factory = group_in_levels(world, "factory", [2, 4, 5], "building", (24, 14, 18), "#7d6f62",
                              1, 40, [180])
    l67 = group_in_levels(world, "L6_L7_Tree", [5, 6, 7, 8, 9], "tree", (5, 12, 5), "#24501c",
                          -1, 12, [60, 190, 320])
    l67_mud = group_in_levels(world, "L6_L7_HideMud", [5, 6], "box", (9, 0.1, 9), "#8d8064", 1,
                              0, [300])
    electric = group_in_levels(world, "Electric_Pool", [2, 3, 4], "cylinder", (0.5, 11, 0.5),
                               "#5b4a3a", 1, 9, [40, 110, 180, 250])
    tree_unused = Node("Tree", world, active=False, pos=beside(0, 330, 1, 18),
                       visual=shape("tree", (5, 11, 5), "#2e5a22"))

    # ---- the levels
    levels_root = doc.root("Levels", visual=shape("none"))
    levels, starts, finish_points = [], [], []
    by_level = {}
    for n in range(LEVELS):
        plan = LEVEL_PLAN[n]
        f = plan["curve"]
        lv = Node(f"Level{n}", levels_root, active=False, pos=origin(n), visual=shape("none"))
        pts = [world_at(n, x, z) for x, z in route_local(n)]
        lv.add("Route", points=[vec(p) for p in pts], radius=4,
               objective=f"{plan['title']}: {plan['goal']}", finishBefore=14)
        start = Node("StartPoint", lv, pos=(f(0), 0, 0), visual=shape("none"))
        L = plan["length"]
        # Where the finish zone begins: the truck is braked once it is through.
        zf = L - 14
        finish = finish_gate(lv, (f(zf), 0, zf), math.degrees(math.atan2(slope(f, zf), 1)))
        zones = Node("Zones", lv, visual=shape("none"))
        counts = {}
        for tag, z0, z1 in plan["zones"]:
            z0, z1 = zone_span(n, z0, z1)
            base = tag.split(":")[0]
            k = counts.get(base, 0)
            counts[base] = k + 1
            name = base if k == 0 else f"{base}{k}"
            if tag.startswith("restart"):
                side = -1 if tag.endswith("L") else 1
                zc = (z0 + z1) / 2
                p = beside(n, zc, side, 30)
                o = origin(n)
                z = Node(name, zones, tag="restart", pos=(p[0] - o[0], 1, zc))
                z.add("BoxZone", size=[20, 6, z1 - z0])
                continue
            c, size = zone_box(n, z0, z1)
            if tag.startswith("event:"):
                z = Node(tag[6:] + "Zone", zones, pos=c)
                z.add("BoxZone", size=vec(size))
                z.add("ZoneEvent", target=manager, component="GamePlay1", op=tag[6:],
                      tag="Player", once=True)
            else:
                z = Node(name, zones, tag=tag, pos=c)
                z.add("BoxZone", size=vec(size))
        levels.append(lv)
        starts.append(start)
        finish_points.append(finish)
        by_level[n] = lv

    # Level 0: the intro camera and the route arrows.
    l0 = by_level[0]
    start_cam = camera(l0, "IntroCam", (-40, 25, -40), (25, 45, 0), active=False)
    start_cam.add("Animator", animation="intro_flight")
    arrows0 = Node("Arrows", l0, visual=shape("none"))
    arrows1 = Node("Arrows", by_level[1], active=False, visual=shape("none"))
    for n, grp in ((0, arrows0), (1, arrows1)):
        f = LEVEL_PLAN[n]["curve"]
        for i, z in enumerate(range(30, LEVEL_PLAN[n]["length"] - 20, 45)):
            yaw = math.degrees(math.atan2(slope(f, z), 1))
            Node(f"Arrow{i}", grp, pos=(f(z), 3, z), rot=(0, yaw, 0),
                 visual=shape("cone", (1.2, 1.6, 1.2), "#ffd21f"))

    # Level 1: the woodcutters' clearing that L2_Start tidies away.
    l1 = by_level[1]
    f1 = LEVEL_PLAN[1]["curve"]
    cutting = Node("CuttingObjects", l1, pos=(f1(15) + 9, 0, 15), visual=shape("none"))
    for i in range(3):
        Node(f"Log{i}", cutting, pos=(0, 0.4, i * 1.2),
             visual=shape("cylinder", (0.8, 5, 0.8), "#6d4a2b"))
    wood_man = Node("WoodMan", l1, pos=(f1(15) + 12, 0, 18),
                    visual=shape("walker", (0.6, 1.8, 0.6), "#c46a2a"))
    l2_tree = Node("L2Tree", l1, active=False, pos=(f1(15) + 10, 0, 16),
                   visual=shape("tree", (5, 12, 5), "#2b5e20"))
    cutting_man = Node("CuttingMan", l1, active=False, pos=(f1(25) + 12, 0, 25),
                       visual=shape("walker", (0.6, 1.8, 0.6), "#9b4d1a"))
    cutting_cam = camera(l1, "CuttingManCam", (f1(25) + 20, 3, 15), (10, -30, 0), active=False)

    # Level 2: the walkers' scene at the end of the road.
    l2 = by_level[2]
    f2 = LEVEL_PLAN[2]["curve"]
    L2 = LEVEL_PLAN[2]["length"]
    xe = f2(L2)
    walkers, man_wood = [], []
    for i in range(2):
        path = Node(f"WalkPath{i}", l2, visual=shape("none"))
        wps = [Node(f"P{k}", path, pos=(xe - 14 + k * 7, 0, L2 + 8 + i * 2.5))
               for k in range(5)]
        m = Node(f"Walker{i}", l2, pos=(xe - 16, 0, L2 + 8 + i * 2.5),
                 visual=shape("walker", (0.6, 1.8, 0.6), ["#3a5fa0", "#a03a3a"][i]))
        m.add("Animator", animation="walk")
        m.add("WaypointMover", waypoints=wps, speed=0)
        walkers.append(m)
    for i in range(3):
        m = Node(f"ManCarryWood{i}", l2, active=False, pos=(xe + 10 + i * 2, 0, L2 + 12),
                 visual=shape("walker", (0.6, 1.8, 0.6), "#7a5a2a"))
        Node("Wood", m, pos=(0, 1.6, 0), visual=shape("cylinder", (0.4, 3, 0.4), "#6d4a2b"))
        man_wood.append(m)
    drop_cams = [camera(l2, "DropCam0", (xe, 6, L2 - 20), (10, 0, 0), active=False),
                 camera(l2, "DropCam1", (xe + 14, 4, L2 - 2), (8, -60, 0), active=False),
                 camera(l2, "DropCam2", (xe - 12, 3, L2 + 24), (6, 150, 0), active=False)]

    # Level 3: the bus convoy on the lane beside the road; it stops at 10 s.
    l3 = by_level[3]
    f3 = LEVEL_PLAN[3]["curve"]
    lane = Node("BusLane", l3, visual=shape("none"))
    lane_pts = [Node(f"P{k}", lane, pos=(f3(z) + 12, 0, z)) for k, z in
                enumerate(range(0, LEVEL_PLAN[3]["length"] + 1, 20))]
    buses = []
    for i in range(3):
        z0 = 30 + i * 16
        b = Node(f"Bus{i}", l3, pos=(f3(z0) + 12, 0, z0),
                 visual=shape("bus", (2.6, 3.2, 11), ["#d9a400", "#c23b22", "#2c7fb8"][i]))
        later = [p for p in lane_pts if p.pos[2] > z0]
        b.add("WaypointMover", waypoints=later, speed=5)
        if i == 0:
            b.add("AudioSource", clip="bus", loop=True, playOnAwake=True, volume=0.7)
        buses.append(b)

    # Level 5: the landslide above the speed zone.
    landslide = [Node(f"Landslide{i}", by_level[5], active=False,
                      pos=(LEVEL_PLAN[5]["curve"](135 + i * 10) + (-7 + i * 14), 0, 135 + i * 10),
                      visual=shape("rock", (7, 4, 7), "#7a6a55")) for i in range(2)]

    # Level 6: the tunnel, its curtain, its lamps.
    l6 = by_level[6]
    tunnel = Node("Tunnel", l6, pos=(0, 0, 200), visual=shape("tunnel", (14, 9, 100), "#5f5f66"))
    curtain = Node("Curtain", l6, pos=(0, 4, 150), visual=shape("box", (12, 8, 0.3), "#101010c0"))
    night = Node("NightLights", tunnel, active=False, pos=(0, 7.5, 0), visual=shape("none"))
    night.add("Light", color=[120, 140, 255], intensity=0.6, range=60)
    day = Node("DayLights", tunnel, active=False, pos=(0, 7.5, 0), visual=shape("none"))
    day.add("Light", color=[255, 240, 200], intensity=1.0, range=60)
    lamp = Node("Lamp8", tunnel, pos=(0, 7.5, -5),
                visual=shape("sphere", (0.8, 0.8, 0.8), "#ffcc66"))
    lamp.add("Light", color=[120, 70, 20], intensity=0.8, range=30)

    # Levels 7 and 8: the dump trucks and their stones.
    l7, l8 = by_level[7], by_level[8]
    L7, L8 = LEVEL_PLAN[7]["length"], LEVEL_PLAN[8]["length"]
    f7, f8 = LEVEL_PLAN[7]["curve"], LEVEL_PLAN[8]["curve"]
    dump0 = Node("DumpTruck", l7, pos=(f7(L7) + 9, 0, L7 + 4),
                 visual=shape("truck", (3, 3.6, 8), "#d0881c"))
    dump0.add("Animator", animation="dump")
    dump1 = Node("DumpTruck", l8, pos=(f8(L8) - 9, 0, L8 + 4),
                 visual=shape("truck", (3, 3.6, 8), "#b86d12"))
    dump1.add("Animator", animation="dump")
    stones = [Node("StonesLoaded", dump0, pos=(0, 3.5, -1.5),
                   visual=shape("rock", (2.4, 1.2, 4), "#8b8578")),
              Node("StonesDumped", l7, active=False, pos=(f7(L7) + 5, 0, L7 + 4),
                   visual=shape("rock", (5, 2, 5), "#8b8578")),
              Node("StonesPile", l8, active=False, pos=(f8(L8) - 4, 0, L8 + 5),
                   visual=shape("rock", (5, 2, 5), "#8b8578")),
              Node("StonesFalling", l8, active=False, pos=(f8(L8) - 9, 4, L8 + 4),
                   visual=shape("rock", (2.4, 1.2, 4), "#8b8578"))]

    # Mud patches: 0 and 1 on levels 3 and 4, 2 and 3 on level 0; the speed-down zone swaps them.
    def patch(n, name, z):
        f = LEVEL_PLAN[n]["curve"]
        return Node(name, by_level[n], active=False, pos=(f(z), 0.02, z),
                    visual=shape("box", (9, 0.05, 14), MUD))
    mud_world = [patch(3, "MudPatch0", 130), patch(4, "MudPatch1", 110),
                 patch(0, "MudPatch2", 185), patch(0, "MudPatch3", 196)]

    # ---- the interface
    cv = canvas(doc)
    ui101 = Node("UI101", cv, ui=ui_fill())
    drive_controls(ui101)
    button(ui101, "HornBtn", "HORN", 1, 1, -420, -90, 110, 80, [call(manager, "Horn_On")],
           color="#35506e")
    button(ui101, "PauseBtn", "II", 1, 0, -60, 60, 80, 80, [call(manager, "Pause0")],
           color="#00000080")
    touch = button(ui101, "TouchBtn", "TOUCH", 1, 0, -190, 60, 140, 60, [call(manager, "Touch")],
                   color="#35506e", text_size=20)
    wheel = button(ui101, "SteeringBtn", "WHEEL", 1, 0, -340, 60, 140, 60,
                   [call(manager, "Steering")], color="#35506e", text_size=20)
    # The mode buttons light up for the input mode that is on.
    touch.ui.update(shows_mode="TouchScreen", on_color="#2f9e4f")
    wheel.ui.update(shows_mode="SteeringWheel", on_color="#2f9e4f")
    hud_readouts(ui101)
    gear = Node("GearIndicator", ui101, ui=ui_at(1, 1, -420, -210, 150, 70, "#00000080"))
    Node("Text", gear, ui={"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0], "text_size": 24,
                           "text_color": "#ffffff", "align": "center"}).add("UIText", text="DRIVE")
    boost = button(ui101, "BoostBtn", "BOOST", 1, 1, -420, -210, 150, 70, [], color="#c0392b",
                   active=False)
    boost.components[0][1]["onClick"] = [call(manager, "Neutral_Truck1"),
                                         set_active(boost, False), set_active(gear, True)]
    button(ui101, "NeutralBtn", "N", 1, 1, -560, -90, 80, 80, [call(manager, "Neutral_Truck1")],
           color="#35506e")

    # The seat belt, with what it means beside it: red until the intro buckles the driver in.
    seat = [Node("SeatBeltOff", cv, ui=ui_at(0, 0, 70, 165, 64, 64, "#c0392b", image="seatbelt")),
            Node("SeatBeltOn", cv, active=False,
                 ui=ui_at(0, 0, 70, 165, 64, 64, "#27ae60", image="seatbelt"))]
    for belt, caption in zip(seat, ("SEAT BELT OFF", "SEAT BELT ON")):
        label(belt, "Caption", caption, 1, 0.5, 85, 0, 150, 36, size=18, align="left",
              color="#f0f0f0")

    # Screen effects: mud on the lens, clods and water drops.
    mud_fx = []
    for i, (ax, ay, x, y) in enumerate([(0, 0, 160, 120), (1, 0, -180, 150), (0, 1, 200, -260),
                                        (1, 1, -240, -300)]):
        mud_fx.append(Node(f"MudSplat{i}", cv, active=False,
                           ui=ui_at(ax, ay, x, y, 260, 200, "#4a3823b0", image="mud")))
    clods, drops = [], []
    for i in range(8):
        a = i * math.pi / 4
        x, y = round(520 * math.cos(a)), round(280 * math.sin(a))
        clods.append(Node(f"MudStone{i}", cv, active=False,
                          ui=ui_at(0.5, 0.5, x, y, 40, 32, "#3d2b18", image="mud")))
        drops.append(Node(f"WaterDrop{i}", cv, active=False,
                          ui=ui_at(0.5, 0.5, round(x * 0.8), round(y * 0.8), 30, 40, "#9cc7ee90",
                                   image="drop")))
    # The clods fly while the truck is in mud (the sound loops until they go); the drops splash
    # once as the truck enters the water.
    clods[0].add("AudioSource", clip="mud", loop=True, playOnAwake=True, volume=0.7)
    drops[0].add("AudioSource", clip="splash", playOnAwake=True, volume=0.9)

    skip = button(cv, "SkipBtn", "SKIP", 1, 1, -130, -60, 180, 64, [call(manager, "L1_Skip")],
                  color="#000000a0", active=False)

    # The loading overlay, then the notice over it (a restarted level says so as it loads),
    # then the panels, which cover both.
    loading = Node("Loading", cv, active=False, ui=ui_fill("#101820"))
    label(loading, "Text", "LOADING...", 0.5, 0.5, 0, 0, 500, 80, size=48)
    Node("Bar", loading, ui=ui_at(0.5, 0.5, 0, 80, 600, 16, "#ffd21f"))
    notice(cv)

    pause = Node("PausePanel", cv, active=False, ui=ui_fill("#000000a0"))
    box = pause_box(pause)
    label(box, "Title", "PAUSED", 0.5, 0, 0, 60, 400, 60, size=44)
    button(box, "ResumeBtn", "RESUME", 0.5, 0.5, 0, -50, 300, 70, [call(manager, "Resume")])
    button(box, "RestartBtn", "RESTART", 0.5, 0.5, 0, 40, 300, 70, [call(manager, "Restart")],
           color="#8e6b23")
    button(box, "HomeBtn", "HOME", 0.5, 0.5, 0, 130, 300, 70, [call(manager, "Home")],
           color="#6e3535")
    # The strip pause opens stays after Resume: it sits in the gap between the steering controls
    # and the N button, below the pause box, so it covers no control in any state.
    ads_panel = Node("AdPanel", cv, active=False, ui=ui_at(0.5, 1, -130, -60, 320, 90, "#ffffff30"))
    label(ads_panel, "Text", "Advertisement", 0.5, 0.5, 0, 0, 300, 40, size=20, color="#dddddd")
    ads_loading = Node("AdLoading", cv, active=False, ui=ui_fill("#000000c0"))
    label(ads_loading, "Text", "Loading ad...", 0.5, 0.5, 0, 0, 400, 60, size=30)

    complete = Node("CompletePanel", cv, active=False, ui=ui_fill("#000000a0"))
    complete.add("AudioSource", clip="complete", playOnAwake=True)
    # The ad facade starts with the panel: the interstitial a player expects after a level.
    complete.add("AdCallBack", gameplay=True)
    cbox = Node("Box", complete, ui=ui_at(0.5, 0.5, 0, 0, 640, 480, "#1f3a2a"))
    label(cbox, "Title", "LEVEL COMPLETE", 0.5, 0, 0, 60, 560, 60, size=44, color="#ffd21f")
    stars = [Node(f"Star{i}", cbox, active=False,
                  ui=ui_at(0.5, 0, -130 + i * 130, 160, 100, 100, "#ffd21f", image="star"))
             for i in range(3)]
    total = reward_row(cbox)
    button(cbox, "NextBtn", "NEXT", 0.5, 1, 180, -70, 180, 70, [call(manager, "next")])
    button(cbox, "RestartBtn", "RESTART", 0.5, 1, 0, -70, 160, 70, [call(manager, "Restart")],
           color="#8e6b23")
    button(cbox, "HomeBtn", "HOME", 0.5, 1, -180, -70, 160, 70, [call(manager, "Home")],
           color="#6e3535")

    fade = Node("FadePanel", cv, active=False, ui=ui_fill("#000000"))
    skip2 = button(cv, "SkipL2Btn", "SKIP", 1, 1, -130, -60, 180, 64, [], color="#000000a0",
                   active=False)

    manager.add(
        "GamePlay1",
        UI101=ui101, Pause_Panel=pause, Terain0=terrain, props=props, adsloading=ads_loading,
        adspanell=ads_panel, Arrows=[arrows0, arrows1], Players=players, Mud_Stone=clods,
        waterprticles=drops, coins=stars, hidepanel=[curtain], Start_Cam=[start_cam],
        Game_Panels=[complete], Finish_Point=finish_points, Levels=levels,
        Start_Position=starts, Drop_Cam=drop_cams, Level_Man=walkers, Man_Carry_Wood=man_wood,
        Tunnel_light=[night, day], L4_Buses=buses, Land_Sliding=landslide,
        mud=mud_world + mud_fx, L8_Stones=stones, Seat_Belt=seat, ChaseCam=chase, load0=loading,
        Skip_L1_Btn=skip, High_Speed_Btn=boost, High_Speed_Btn1=gear, Fade_panel=fade,
        Cutting_Objects=cutting, Wood_Man=wood_man, Electric_Pool=electric,
        Cutting_Man=cutting_man, L2_Cutting_man_Cam=cutting_cam, Skip_L2_Btn=skip2, Rock=rock,
        L1_L2_L3_Objects=l123, L2_L3_Objects=l23, L3_L4_Buildings=l34, Crane0=crane,
        factory=factory, L6_L7_Tree=l67, L2_Tree=l2_tree, Tree=tree_unused,
        L6_L7_HideMud=l67_mud, seat_belt_sound=seat_belt_sound, Start_Cam_Anim=[start_cam],
        Tree_L2=[], L2_Truck=[dump0, dump1], L2_Man=None, Crane=None, Stone_Sound=stone_sound,
        Horn=horn, coinsound=coin_sound, totalCoins=total, li8=lamp, play=jeeps)
    return doc
