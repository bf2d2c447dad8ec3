"""Scene building blocks shared by every scene's generator: objects, visuals, UI, buttons."""
import json
import os

# SLOG_SCENES_OUT redirects the output (the test that the committed files are up to date).
OUT = os.environ.get("SLOG_SCENES_OUT") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "scenes")

LEVELS = 10
VEHICLES = 4
# The trucks' paint, the same in the garage and on the road.
TRUCK_COLORS = ["#c0392b", "#e0a526", "#2e6fb5", "#3c8d4a"]
# What the garage sells, in price order: each truck faster, quicker off the line and surer on
# its tyres than the one before. Speed and power are shares of a driving scene's own stock truck
# (missions run faster than hauls), so truck 0 drives as each scene always had it; grip is a
# share of a stock tyre's friction; mass in kg; stiffness is the springs' (per unit of mass). The
# dearer trucks sit lower (a shallower body box on shorter springs) on a longer wheelbase, so
# their tyres' better grip brakes them hard without tipping them onto their noses.
TRUCK_NAMES = ["RED RUNNER", "SUNBACK", "BLUE FURROW", "MOSS HAULER"]
HANDLING = [
    dict(speed=1.00, power=1.00, grip=1.00, mass=1500, stiffness=20, body=1.4, springs=0.8,
         base=3.7),
    dict(speed=1.12, power=1.15, grip=1.05, mass=1700, stiffness=22, body=1.3, springs=0.75,
         base=3.8),
    dict(speed=1.24, power=1.32, grip=1.10, mass=1900, stiffness=24, body=1.2, springs=0.7,
         base=3.9),
    dict(speed=1.36, power=1.50, grip=1.15, mass=2100, stiffness=26, body=1.1, springs=0.65,
         base=4.0),
]

# ---- scene building ------------------------------------------------------------------------


class Node:
    """A scene object; field values may hold Nodes, which are written as their paths."""

    def __init__(self, name, parent=None, *, tag="Untagged", active=True, pos=(0, 0, 0),
                 rot=(0, 0, 0), visual=None, ui=None, template=False):
        self.name = name
        self.parent = parent
        self.tag = tag
        self.active = active
        self.pos = pos
        self.rot = rot
        self.visual = visual
        self.ui = ui
        self.template = template or (parent is not None and parent.template)
        self.children = []
        self.components = []
        if parent is not None:
            if any(c.name == name for c in parent.children):
                raise ValueError(f"duplicate child '{name}' under '{parent.path()}'")
            parent.children.append(self)

    def path(self):
        if self.parent is None:
            return ("@" if self.template else "") + self.name
        return self.parent.path() + "/" + self.name

    def add(self, type_, **fields):
        self.components.append((type_, fields))
        return self

    def world(self):
        p = (0.0, 0.0, 0.0)
        n = self
        while n is not None:
            p = (p[0] + n.pos[0], p[1] + n.pos[1], p[2] + n.pos[2])
            n = n.parent
        return p


def ref(v):
    if isinstance(v, Node):
        return v.path()
    if isinstance(v, (list, tuple)) and v and all(isinstance(e, Node) for e in v):
        return [e.path() for e in v]
    if isinstance(v, list):
        return [ref(e) for e in v]
    if isinstance(v, dict):
        return {k: ref(e) for k, e in v.items()}
    return v


def num(v):
    """Coordinates rounded to centimetres so the files stay readable."""
    if isinstance(v, float):
        r = round(v, 2)
        return int(r) if r == int(r) else r
    return v


def vec(v):
    return [num(float(e)) for e in v]


def dump_node(n):
    d = {"name": n.name, "tag": n.tag, "active": n.active, "position": vec(n.pos),
         "rotation": vec(n.rot)}
    if n.visual is not None:
        d["visual"] = n.visual
    if n.ui is not None:
        d["ui"] = n.ui
    d["components"] = [{"type": t, "fields": ref(f)} for t, f in n.components]
    d["children"] = [dump_node(c) for c in n.children]
    return d


def pretty(v, indent=0):
    """JSON with one object member per line and short values kept on one line."""
    flat = json.dumps(v, separators=(", ", ": "))
    if len(flat) + indent <= 100 or not isinstance(v, (dict, list)) or not v:
        return flat
    pad = " " * (indent + 1)
    if isinstance(v, dict):
        items = [pad + json.dumps(k) + ": " + pretty(e, indent + 1).lstrip() for k, e in v.items()]
        return "{\n" + ",\n".join(items) + "}"
    if all(not isinstance(e, (dict, list)) for e in v) or all(
            isinstance(e, list) and not any(isinstance(x, (dict, list)) for x in e) for e in v):
        # Rows of numbers: wrap at the width instead of one value per line.
        parts, line, lines = [json.dumps(e, separators=(", ", ": ")) for e in v], "", []
        for p in parts:
            if line and len(line) + len(p) + indent + 3 > 100:
                lines.append(line)
                line = ""
            line = p if not line else line + ", " + p
        lines.append(line)
        return "[" + (",\n" + pad).join(lines) + "]"
    return "[\n" + ",\n".join(pad + pretty(e, indent + 1).lstrip() for e in v) + "]"


class SceneDoc:
    def __init__(self, name):
        self.name = name
        self.roots = []
        self.templates = []

    def root(self, name, **kw):
        n = Node(name, **kw)
        if any(r.name == name for r in self.roots):
            raise ValueError(f"duplicate root '{name}'")
        self.roots.append(n)
        return n

    def template(self, name, **kw):
        n = Node(name, template=True, **kw)
        self.templates.append(n)
        return n

    def write(self):
        doc = {"name": self.name, "objects": [dump_node(r) for r in self.roots],
               "templates": [dump_node(t) for t in self.templates]}
        path = os.path.join(OUT, self.name + ".json")
        with open(path, "w") as f:
            f.write(pretty(doc) + "\n")
        return path


# ---- visuals and UI ------------------------------------------------------------------------


def shape(kind, size=(1, 1, 1), color="#808080", **extra):
    if kind == "none":
        return {"shape": "none"}
    v = {"shape": kind, "size": vec(size), "color": color}
    v.update(extra)
    return v


def ui_fill(color=None):
    u = {"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0]}
    if color:
        u["color"] = color
    return u


def ui_at(ax, ay, x, y, w, h, color=None, **extra):
    """A rectangle of w x h reference pixels centred at (x, y) from the anchor point."""
    u = {"anchor": [ax, ay, ax, ay], "rect": [x, y, w, h]}
    if color:
        u["color"] = color
    u.update(extra)
    return u


def text_ui(ax, ay, x, y, w, h, size=28, color="#ffffff", align="center", panel=None):
    return ui_at(ax, ay, x, y, w, h, panel, text_size=size, text_color=color, align=align)


def label(parent, name, text, ax, ay, x, y, w, h, size=28, color="#ffffff", align="center",
          active=True, panel=None):
    n = Node(name, parent, active=active,
             ui=text_ui(ax, ay, x, y, w, h, size, color, align, panel))
    n.add("UIText", text=text)
    return n


def button(parent, name, text, ax, ay, x, y, w, h, bindings, color="#2f6f3e", active=True,
           image=None, text_size=26):
    u = ui_at(ax, ay, x, y, w, h, color)
    if image:
        u["image"] = image
    n = Node(name, parent, active=active, ui=u)
    n.add("Button", onClick=bindings)
    if text:
        t = Node("Text", n, ui={"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0],
                               "text_size": text_size, "text_color": "#ffffff",
                               "align": "center"})
        t.add("UIText", text=text)
    return n


def pause_box(pause):
    """The pause panel's box, with the keys' and the pad's legend along its foot."""
    box = Node("Box", pause, ui=ui_at(0.5, 0.5, 0, 0, 560, 500, "#22313f"))
    label(box, "KeysLegend", "KEYS   arrows move, Enter presses, Esc resumes", 0.5, 1, 0, -52,
          520, 26, size=18, color="#c8d0d8")
    label(box, "PadLegend", "PAD   D-pad moves, A presses, B or Start resumes", 0.5, 1, 0, -24,
          520, 26, size=18, color="#c8d0d8")
    return box


def call(target, op, arg=None, cls="GamePlay1"):
    b = {"target": target, "call": f"{cls}.{op}"}
    if arg is not None:
        b["arg"] = arg
    return b


def set_active(target, on):
    return {"target": target, "active": on}


def canvas(doc):
    return doc.root("Canvas", ui=ui_fill())


def gameplay_sun(doc):
    """The low afternoon sun every driving scene is lit by."""
    sun = doc.root("Sun", rot=(50, -30, 0), visual=shape("none"))
    sun.add("Light", color=[255, 244, 214], intensity=1.1, directional=True)
    return sun


def gameplay_audio(doc):
    """The controllers' horn, landslide and coin sounds: the root and the three sources."""
    audio = doc.root("Audio", visual=shape("none"))
    horn = Node("Horn", audio).add("AudioSource", clip="horn")
    stone_sound = Node("StoneSound", audio).add("AudioSource", clip="landslide", loop=True)
    coin_sound = Node("CoinSound", audio).add("AudioSource", clip="star")
    return audio, horn, stone_sound, coin_sound


def add_truck_handling(node, i, max_speed, acceleration, **body):
    """Truck i's RigidBody and VehicleController for a scene whose stock truck (truck 0) tops
    out at `max_speed` m/s with `acceleration` m/s² from standstill; `body` holds the scene's
    own RigidBody fields (drag, size, the vehicle model)."""
    h = HANDLING[i]
    fields = dict(body)
    if i > 0:  # the stock truck keeps exactly the fields it always had
        fields.update(mass=h["mass"], stiffness=h["stiffness"], grip=h["grip"],
                      chassis=[2.4, h["body"], 5.6], suspension=h["springs"], wheelBase=h["base"])
    node.add("RigidBody", **fields)
    node.add("VehicleController", acceleration=num(acceleration * h["power"]),
             maxSpeed=num(max_speed * h["speed"]))


def camera(parent, name, pos, rot=(12, 0, 0), active=True, **kw):
    n = Node(name, parent, active=active, pos=pos, rot=rot, visual=shape("none"), **kw)
    n.add("Camera", fov=60)
    return n


def drive_controls(ui101):
    """The kit's on-screen controls: arrows for touch, a wheel for steering-wheel mode, pedals in
    every mode (gyro steers by tilting)."""
    body = ((0, 1, 110, -110, 140, 140, "arrow_left", "left", "TouchScreen", "SteerLeft"),
            (0, 1, 270, -110, 140, 140, "arrow", "right", "TouchScreen", "SteerRight"),
            (0, 1, 190, -150, 240, 240, "wheel", "wheel", "SteeringWheel", "SteeringWheel"),
            (1, 1, -270, -105, 120, 150, "pedal", "brake", None, "Brake"),
            (1, 1, -110, -115, 120, 180, "pedal", "gas", None, "Gas"))
    for ax, ay, x, y, w, h, image, control, mode, name in body:
        extra = {"mode": mode} if mode else {}
        Node(name, ui101, ui=ui_at(ax, ay, x, y, w, h, "#ffffff40", image=image, control=control,
                                   **extra))


def reward_row(box):
    """The complete panel's reward: the caption, the coin, then the number, side by side with
    room between them. Returns the number's label, which the controller fills."""
    label(box, "RewardLabel", "Reward", 0.5, 0.5, -100, 40, 200, 50, size=30, align="right")
    Node("Coin", box, ui=ui_at(0.5, 0.5, 30, 40, 44, 44, "#ffd21f", image="coin"))
    return label(box, "TotalCoins", "0", 0.5, 0.5, 145, 40, 160, 50, size=34, align="left",
                 color="#ffd21f")


def hud_readouts(ui101):
    """What a driver reads while the controls show, in the same places in every driving scene:
    the speed and the reverse gear at the top left (below the small banner's corner), the
    level's objective across the top, and the arrow along the route with the way to the finish
    under it. The window draws them from the kit's state."""
    Node("Speed", ui101, ui=ui_at(0, 0, 125, 92, 210, 56, "#00000080", hud="speed",
                                    text_size=30, text_color="#ffffff", align="center"))
    Node("Reverse", ui101, ui=ui_at(0, 0, 275, 92, 70, 56, hud="reverse", text_size=40,
                                      text_color="#ff5a4a", align="center"))
    Node("Objective", ui101, ui=ui_at(0.5, 0, 0, 125, 640, 40, "#00000059", hud="objective",
                                        text_size=24, text_color="#ffffff", align="center"))
    Node("RouteArrow", ui101, ui=ui_at(0.5, 0, 0, 180, 170, 56, "#00000066", hud="route",
                                         text_size=28, text_color="#ffd21f", align="center"))


def notice(cv):
    """The line the HUD shows for a few seconds (a truck set back on its wheels, the level
    restarted): under the objective, above everything but the panels drawn after it."""
    holder = Node("Notice", cv, ui=ui_at(0.5, 0, 0, 255, 760, 54))
    text = label(holder, "Text", "", 0.5, 0.5, 0, 0, 760, 54, size=30, color="#ffd21f",
                 active=False, panel="#0000007a")
    holder.add("Notice", label=text, seconds=3)
    return holder


def finish_gate(parent, pos, yaw):
    """The finish as a gate across the road: two posts, a banner overhead chequered along its
    edge, the road under it open to drive through."""
    gate = Node("FinishMarker", parent, pos=pos, rot=(0, yaw, 0), visual=shape("none"))
    for side in (-1, 1):
        Node(f"Post{'L' if side < 0 else 'R'}", gate, pos=(side * 8, 0, 0),
             visual=shape("cylinder", (0.7, 7, 0.7), "#f4f4f4"))
    banner = Node("Banner", gate, pos=(0, 6.3, 0), visual=shape("box", (16.7, 1.4, 0.5), "#d12f2f"))
    for k in range(12):
        Node(f"Check{k}", banner, pos=(-7.7 + k * 1.4, -0.45, -0.3),
             visual=shape("box", (1.4, 0.5, 0.1), "#101010" if k % 2 else "#f4f4f4"))
    return gate
