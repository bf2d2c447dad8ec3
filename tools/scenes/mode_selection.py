"""The scene "Mode Selection": three mode buttons leading to the mission, parking and trailer
level selections, which are panels of this scene with their own controllers. The trailer
missions' panel is the missions' design playing the same levels in "TrailerMission"."""
from scenes.common import *  # noqa: F401,F403

PARKING_LEVELS = 10


def level_panel(cv, name, title, ctrl, cls, levels, color, notice):
    """One level-selection panel: the first level always open, then LevelButton[n] for level
    n + 1, each with its lock as first child. A press on a locked level has `notice` say which
    level opens it."""
    panel = Node(name, cv, active=False, ui=ui_fill("#1d2430"))
    label(panel, "Title", title, 0.5, 0, 0, 60, 640, 80, size=56, color="#e8c872")
    Node("CoinIcon", panel, ui=ui_at(1, 0, -230, 50, 44, 44, "#ffd21f", image="coin"))
    coins = label(panel, "TotalCoins", "0", 1, 0, -120, 50, 160, 50, size=34, color="#ffd21f",
                  align="left")
    caption = label(panel, "Caption", "CHOOSE A LEVEL", 0.5, 0, 0, 140, 600, 44, size=28,
                    color="#c0c8d0")
    buttons = []
    for n in range(levels):
        col, row = n % 5, n // 5
        u = ui_at(0.5, 0.5, -440 + col * 220, -10 + row * 140, 190, 110, color)
        b = Node(f"Level{n + 1}", panel, ui=u)
        b.add("Button", interactable=(n == 0),
              onClick=[call(ctrl, "Selectlevel", n, cls=cls)],
              onLockedClick=[call(notice, "Show", n - 1, cls="Notice")] if n > 0 else [])
        if n > 0:
            # Dark, but see-through enough to let a press reach the button under it.
            lock = Node("Lock", b, ui={"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0],
                                       "color": "#00000078"})
            label(lock, "Text", "LOCKED", 0.5, 1, 0, -20, 180, 28, size=18, color="#d0d0d0")
            buttons.append(b)
        # The number in the upper part, clear of the lock's caption along the bottom.
        t = Node("Text", b, ui={"anchor": [0, 0, 1, 0.62], "rect": [0, 0, 0, 0], "text_size": 32,
                                "text_color": "#ffffff", "align": "center"})
        t.add("UIText", text=str(n + 1))
    button(panel, "BackBtn", "BACK", 0, 1, 110, -60, 180, 64, [call(ctrl, "Bck", cls=cls)],
           color="#6e3535")
    button(panel, "ModeAddBtn", "MORE GAMES", 1, 1, -150, -60, 240, 64,
           [call(ctrl, "ModeAdd", cls=cls)], color="#4a5a3a", text_size=22)
    loading = Node(name.replace("Panel", "Loading"), cv, active=False, ui=ui_fill("#101820"))
    label(loading, "Text", "LOADING...", 0.5, 0.5, 0, 0, 500, 80, size=48)
    Node("Bar", loading, ui=ui_at(0.5, 0.5, 0, 80, 600, 16, "#ffd21f"))
    return panel, buttons, loading, caption, coins


def build_mode_selection():
    doc = SceneDoc("Mode Selection")
    # The controllers sit on objects active from the start; only their panels are hidden.
    mission = doc.root("MissionSelection", visual=shape("none"))
    parking = doc.root("ParkingSelection", visual=shape("none"))
    trailer = doc.root("TrailerSelection", visual=shape("none"))
    # The ad facade works at its scene's start: one interstitial as the player arrives from the
    # garage. On a level panel it would fire again as the list opens, a second before the
    # press's own interstitial, and the scene would start without naming its facade.
    doc.root("Ads", visual=shape("none")).add("AdCallBack")
    doc.roots.append(camera(None, "Camera", (0, 2, -10), (0, 0, 0)))
    cv = canvas(doc)
    Node("Background", cv, ui=ui_fill("#1d2a1a"))
    modes = Node("ModePanel", cv, ui=ui_fill())
    label(modes, "Title", "CHOOSE A MODE", 0.5, 0, 0, 80, 640, 90, size=60, color="#e8c872")
    # What a press on a locked level says, over the level panels and under their loading ones.
    note = Node("Notice", None, ui=ui_at(0.5, 1, 0, -100, 620, 54))
    note_text = label(note, "Text", "", 0.5, 0.5, 0, 0, 620, 54, size=28, color="#ffd21f",
                      active=False, panel="#0000007a")
    note.add("Notice", label=note_text, seconds=3, announcements=False,
             lines=[f"Finish level {n} to unlock level {n + 1}" for n in range(1, LEVELS)])
    mp, mbuttons, mload, mcap, mcoins = level_panel(cv, "MissionPanel", "MISSIONS", mission,
                                                    "LevelSelction", LEVELS, "#3c6e2f", note)
    pp, pbuttons, pload, pcap, pcoins = level_panel(cv, "ParkingPanel", "PARKING", parking,
                                                    "LevelSelction1", PARKING_LEVELS, "#35506e",
                                                    note)
    tp, tbuttons, tload, tcap, tcoins = level_panel(cv, "TrailerPanel", "TRAILER MISSIONS",
                                                    trailer, "LevelSelction", LEVELS, "#7a5230",
                                                    note)
    mb = button(modes, "MissionModeBtn", "MISSIONS", 0.5, 0.5, -400, 10, 370, 220,
                [set_active(mp, True), set_active(modes, False)], color="#3c6e2f", text_size=44)
    mb.tag = "MissionMode"
    pb = button(modes, "ParkingModeBtn", "PARKING", 0.5, 0.5, 0, 10, 370, 220,
                [set_active(pp, True), set_active(modes, False)], color="#35506e", text_size=44)
    pb.tag = "ParkingMode"
    tb = button(modes, "TrailerModeBtn", "TRAILER MISSIONS", 0.5, 0.5, 400, 10, 370, 220,
                [set_active(tp, True), set_active(modes, False)], color="#7a5230", text_size=40)
    tb.tag = "TrailerMode"
    button(modes, "BackBtn", "BACK", 0, 1, 110, -60, 180, 64,
           [call(mission, "Bck", cls="LevelSelction")], color="#6e3535")
    # Each screen's loading panel covers the whole canvas, so it sits after the panels and the
    # notice.
    for load in (mload, pload, tload):
        cv.children.remove(load)
    note.parent = cv
    cv.children += [note, mload, pload, tload]
    mission.add("LevelSelction", LevelButton=mbuttons, loadingPanel=mload, textobject=mcap,
                totalCoins=mcoins)
    trailer.add("LevelSelction", LevelButton=tbuttons, loadingPanel=tload, textobject=tcap,
                totalCoins=tcoins, scene="TrailerMission")
    parking.add("LevelSelction1", LevelButton=pbuttons, loadingPanel1=pload, textobject=pcap,
                totalCoins=pcoins)
    return doc
