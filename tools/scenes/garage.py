"""The garage "Garage": the showroom turntable with every truck in the mission scene's order,
prices as data, buy / select / lock and the two message panels."""
from scenes.common import *  # noqa: F401,F403

# One numbering with the mission scene's `Players`: the same colours, the same order.
PRICES = [0, 1500, 4500, 9000]


def garage_call(target, op):
    return call(target, op, cls="Garaage")


def message_panel(parent, name, title, text, ok, color):
    p = Node(name, parent, active=False, ui=ui_fill("#000000a0"))
    box = Node("Box", p, ui=ui_at(0.5, 0.5, 0, 0, 560, 300, color))
    label(box, "Title", title, 0.5, 0, 0, 60, 500, 60, size=40, color="#ffd21f")
    label(box, "Text", text, 0.5, 0, 0, 130, 500, 44, size=26)
    button(box, "OkBtn", "OK", 0.5, 1, 0, -60, 200, 70, [ok])
    return p


# The garage card's bars: each of the three from the handling the trucks drive with, as a share
# of the best truck's, so the dearest truck fills every bar and the stock one shows the gap.
BARS = [("SPEED", "speed"), ("POWER", "power"), ("GRIP", "grip")]


def bar_share(i, key):
    return num(HANDLING[i][key] / max(h[key] for h in HANDLING))


def truck_card(model, i):
    """The truck's name and its three bars, in the lower right: shown with the model, so the
    card always belongs to the truck on the turntable."""
    card = Node("Card", model, ui=ui_at(1, 1, -200, -200, 340, 190, "#12161ca0"))
    label(card, "Name", TRUCK_NAMES[i], 0.5, 0, 0, 30, 320, 40, size=30, color="#e8c872")
    for k, (caption, key) in enumerate(BARS):
        y = 78 + k * 38
        label(card, f"{caption.title()}Label", caption, 0, 0, 60, y, 100, 30, size=20,
              color="#c0c8d0", align="left")
        bar = Node(f"{caption.title()}Bar", card, ui=ui_at(0, 0, 215, y, 190, 18, "#2c333d"))
        Node("Fill", bar, ui={"anchor": [0, 0, bar_share(i, key), 1], "rect": [0, 0, 0, 0],
                              "color": "#ffd21f"})
    return card


def build_garage():
    assert len(TRUCK_COLORS) == VEHICLES and len(PRICES) == VEHICLES
    assert len(TRUCK_NAMES) == VEHICLES and len(HANDLING) == VEHICLES
    doc = SceneDoc("Garage")
    manager = doc.root("GarageManager", visual=shape("none"))
    sun = doc.root("Sun", rot=(45, -35, 0), visual=shape("none"))
    sun.add("Light", color=[255, 244, 220], intensity=1.1, directional=True)
    doc.roots.append(camera(None, "Camera", (0, 4.2, -11), (14, 0, 0)))
    floor = doc.root("Floor", pos=(0, -0.1, 0), visual=shape("box", (60, 0.2, 60), "#6b5a44"))
    Node("Wall", floor, pos=(0, 8, 14), visual=shape("box", (60, 16, 0.5), "#4f5d4a"))
    rig = doc.root("Turntable", visual=shape("cylinder", (9, 0.3, 9), "#8d8678"))
    rig.add("TouchCameraRotation")
    models = []
    for i in range(VEHICLES):
        model = Node(f"Vehicle{i}", rig, active=(i == 0), pos=(0, 0.2, 0),
                     visual=shape("truck", (2.6, 3.0, 6.0), TRUCK_COLORS[i]))
        truck_card(model, i)
        models.append(model)

    cv = canvas(doc)
    label(cv, "Title", "GARAGE", 0.5, 0, 0, 60, 600, 80, size=60, color="#e8c872")
    Node("CoinIcon", cv, ui=ui_at(1, 0, -230, 50, 44, 44, "#ffd21f", image="coin"))
    coins = label(cv, "TotalCoins", "0", 1, 0, -120, 50, 160, 50, size=34, color="#ffd21f",
                  align="left")
    lock = Node("LockImage", cv, active=False, ui=ui_at(0.5, 0.5, 0, -150, 90, 90, "#000000b0"))
    label(lock, "Text", "LOCKED", 0.5, 0.5, 0, 0, 90, 30, size=18)
    left = button(cv, "LeftBtn", "", 0, 0.5, 110, 0, 110, 110, [garage_call(manager, "Left")],
                  color="#35506e", image="arrow_left")
    right = button(cv, "RightBtn", "", 1, 0.5, -110, 0, 110, 110,
                   [garage_call(manager, "Right")], color="#35506e", image="arrow")
    buy = button(cv, "BuyBtn", "BUY", 0.5, 1, 0, -70, 300, 84, [garage_call(manager, "Buy")],
                 color="#b8861b", active=False, text_size=30)
    # The caption in the upper half, the price with its coin below it.
    buy.children[0].ui = text_ui(0.5, 0, 0, 26, 300, 36, size=30)
    Node("Coin", buy, ui=ui_at(0.5, 1, -40, -22, 26, 26, "#ffd21f", image="coin"))
    price = label(buy, "Price", "", 0.5, 1, 40, -22, 120, 30, size=22, color="#ffffff",
                  align="left")
    select = button(cv, "SelectBtn", "SELECT", 0.5, 1, 0, -70, 300, 84,
                    [garage_call(manager, "SelectVehicle")], color="#2f6f3e", text_size=32)
    button(cv, "BackBtn", "BACK", 0, 1, 110, -60, 180, 64, [garage_call(manager, "Back")],
           color="#6e3535")
    low = message_panel(cv, "LowPanel", "NOT ENOUGH COINS", "Win levels to earn more.",
                        garage_call(manager, "Ok"), "#3a2a22")
    bought = message_panel(cv, "BuyPanel", "PURCHASED", "The truck is yours.",
                           garage_call(manager, "Ok"), "#1f3a2a")
    buybus = Node("BuyBus", cv, active=False, ui=ui_at(0.5, 0.5, 0, 0, 10, 10))

    manager.add("Garaage", Panel=[low, bought], Vehicle=models, VehiclePrice=PRICES,
                buyButton=buy, selectButton=select, BtnLeft=left, BtnRight=right, buypanl=bought,
                lowpanal=low, lockimage=lock, buybus=buybus, totalCoins=coins, price=price)
    return doc
