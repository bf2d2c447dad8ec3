"""The main menu "MainMenu": the privacy policy gate, the main panel with its links and share
button, settings (music, control mode) and the exit confirmation."""
from scenes.common import *  # noqa: F401,F403

MENU_BG = "#1d2a1a"
PANEL = "#22313f"


def menu_call(target, op):
    return call(target, op, cls="MainMenu1")


def build_main_menu():
    doc = SceneDoc("MainMenu")
    menu = doc.root("MenuManager", visual=shape("none"))
    share = doc.root("ShareSheet", visual=shape("none"))
    share.add("NativeSharew")
    doc.roots.append(camera(None, "Camera", (0, 2, -10), (0, 0, 0)))
    cv = canvas(doc)
    Node("Background", cv, ui=ui_fill(MENU_BG))
    # Clear of the small banner at the top left and the coin balance at the top right.
    label(cv, "Title", "SLOGMIRE", 0.5, 0, 0, 80, 640, 100, size=80, color="#e8c872")
    Node("CoinIcon", cv, ui=ui_at(1, 0, -230, 50, 44, 44, "#ffd21f", image="coin"))
    cash = label(cv, "TotalCash", "0", 1, 0, -120, 50, 160, 50, size=34, color="#ffd21f",
                 align="left")

    # 0: the main panel, shown once the policy is accepted.
    main = Node("MainPanel", cv, active=False, ui=ui_fill())
    play = button(main, "PlayBtn", "PLAY", 0.5, 0.5, 0, -20, 320, 110, [call(menu, "Ply",
                  cls="MainMenu1")], color="#3c6e2f", text_size=48)
    arrows = Node("PlayArrows", main, ui=ui_at(0.5, 0.5, -300, -20, 200, 60))
    arrow_nodes = [Node(f"Arrow{i}", arrows, ui=ui_at(0, 0.5, 30 + i * 60, 0, 48, 48, "#ffd21f",
                                                      image="arrow")) for i in range(3)]
    # The fourth piece is a glow the cycle only ever switches off.
    glow = Node("Glow", arrows, ui=ui_at(0.5, 0.5, 0, 0, 200, 60, "#ffd21f30"))
    arrows.add("MovingArrows", one=arrow_nodes[0], two=arrow_nodes[1], three=arrow_nodes[2],
               four=glow)
    button(main, "SettingsBtn", "SETTINGS", 0.5, 0.5, -180, 120, 300, 80,
           [menu_call(menu, "Sett")], color="#35506e", text_size=28)
    button(main, "ShareBtn", "SHARE", 0.5, 0.5, 180, 120, 300, 80,
           [call(share, "OnAndroidTextSharingClick", cls="NativeSharew")], color="#35506e",
           text_size=28)
    links = [("RateBtn", "RATE US", "RateUs"), ("MoreBtn", "MORE GAMES", "Mor"),
             ("GameABtn", "MUD HAUL", "Add"), ("GameBBtn", "RIVER CROSSING", "Add1"),
             ("PrivacyBtn", "PRIVACY", "Privicy1")]
    for i, (name, text, op) in enumerate(links):
        button(main, name, text, 0.5, 1, -480 + i * 240, -60, 220, 64, [menu_call(menu, op)],
               color="#4a5a3a", text_size=20)
    # Below the small banner, which the menu shows at the top left.
    button(main, "ExitBtn", "EXIT", 0, 0, 90, 120, 140, 60,
           [menu_call(menu, "EXT"), menu_call(menu, "ADDONN")], color="#6e3535", text_size=24)

    # 1: settings. The selected music and control choices light up (from the store); volume
    # and full screen are the window's own settings, which the host keeps and shows.
    settings = Node("SettingsPanel", cv, active=False, ui=ui_fill("#000000a0"))
    sbox = Node("Box", settings, ui=ui_at(0.5, 0.5, 0, 20, 900, 600, PANEL))
    label(sbox, "Title", "SETTINGS", 0.5, 0, 0, 45, 500, 60, size=44)
    rows = [("MusicLabel", "MUSIC", 125), ("ControlLabel", "CONTROLS", 215),
            ("VolumeLabel", "VOLUME", 305), ("FullscreenLabel", "FULL SCREEN", 395)]
    for name, text, y in rows:
        label(sbox, name, text, 0.5, 0, -300, y, 260, 50, size=30, align="left")
    chosen = dict(on_color="#2f9e4f")
    for name, text, op, x, on in [("MusicOnBtn", "ON", "MusicOnn", 0, True),
                                  ("MusicOffBtn", "OFF", "MusicOff", 170, False)]:
        b = button(sbox, name, text, 0.5, 0, x, 125, 160, 64, [menu_call(menu, op)],
                   color="#35506e")
        b.ui.update(shows_music=on, **chosen)
    for i, (name, text, op, mode) in enumerate([("TouchBtn", "BUTTONS", "Touch", "TouchScreen"),
                                                ("SteeringBtn", "WHEEL", "Steering",
                                                 "SteeringWheel"),
                                                ("GyroBtn", "TILT", "Gyro1", "Gyro")]):
        b = button(sbox, name, text, 0.5, 0, i * 170, 215, 160, 64, [menu_call(menu, op)],
                   color="#35506e", text_size=24)
        b.ui.update(shows_control=mode, **chosen)
    down = button(sbox, "VolumeDownBtn", "-", 0.5, 0, 0, 305, 100, 64, [], color="#35506e",
                  text_size=36)
    down.ui.update(host="volume-down")
    Node("VolumeValue", sbox, ui=dict(text_ui(0.5, 0, 120, 305, 120, 64, size=30), hud="volume"))
    up = button(sbox, "VolumeUpBtn", "+", 0.5, 0, 240, 305, 100, 64, [], color="#35506e",
                text_size=36)
    up.ui.update(host="volume-up")
    full = button(sbox, "FullscreenBtn", None, 0.5, 0, 0, 395, 160, 64, [], color="#35506e")
    full.ui.update(host="fullscreen")
    Node("Text", full, ui={"anchor": [0, 0, 1, 1], "rect": [0, 0, 0, 0], "text_size": 26,
                           "text_color": "#ffffff", "align": "center", "hud": "fullscreen"})
    resetter = doc.root("ProgressReset", visual=shape("none"))
    button(sbox, "ResetBtn", "RESET PROGRESS", 0.5, 1, -190, -60, 320, 70,
           [call(resetter, "Ask", cls="ProgressReset")], color="#5a3a3a", text_size=24)
    button(sbox, "BackBtn", "BACK", 0.5, 1, 190, -60, 240, 70, [menu_call(menu, "Bck")],
           color="#6e3535")

    # 2: the exit confirmation, over the main panel.
    exit_panel = Node("ExitPanel", cv, active=False, ui=ui_fill("#000000a0"))
    ebox = Node("Box", exit_panel, ui=ui_at(0.5, 0.5, 0, -60, 560, 300, PANEL))
    label(ebox, "Title", "LEAVE THE GAME?", 0.5, 0, 0, 70, 500, 60, size=40)
    # The safe answer first: the keys' focus opens on it.
    button(ebox, "YesBtn", "YES", 0.5, 1, 130, -70, 200, 70, [menu_call(menu, "Yes")],
           color="#6e3535")
    button(ebox, "NoBtn", "NO", 0.5, 1, -130, -70, 200, 70,
           [menu_call(menu, "Na"), menu_call(menu, "HIDEADD")], color="#2f6f3e")

    # 3: the privacy policy, the panel a fresh install opens on.
    policy = Node("PolicyPanel", cv, ui=ui_fill("#000000c0"))
    pbox = Node("Box", policy, ui=ui_at(0.5, 0.5, 0, 30, 820, 460, PANEL))
    label(pbox, "Title", "PRIVACY POLICY", 0.5, 0, 0, 60, 700, 60, size=44)
    label(pbox, "Text", "We store your progress on this device.", 0.5, 0, 0, 150, 760, 44,
          size=26, color="#d8dde2")
    label(pbox, "Text2", "Ads may use your device's advertising identifier.", 0.5, 0, 0, 200,
          760, 44, size=26, color="#d8dde2")
    button(pbox, "ReadBtn", "READ THE POLICY", 0.5, 1, -170, -70, 300, 70,
           [menu_call(menu, "Privicy1")], color="#35506e", text_size=24)
    button(pbox, "AcceptBtn", "ACCEPT", 0.5, 1, 170, -70, 300, 70, [menu_call(menu, "Accept")],
           color="#2f6f3e", text_size=30)

    # The reset's confirmation, over the settings.
    reset = Node("ResetPanel", cv, active=False, ui=ui_fill("#000000c0"))
    rbox = Node("Box", reset, ui=ui_at(0.5, 0.5, 0, 0, 640, 340, PANEL))
    label(rbox, "Title", "RESET PROGRESS?", 0.5, 0, 0, 60, 560, 60, size=40)
    label(rbox, "Text", "Coins, finished levels and trucks are lost.", 0.5, 0, 0, 130, 600, 40,
          size=24, color="#d8dde2")
    label(rbox, "Text2", "Music, controls and the privacy choice stay.", 0.5, 0, 0, 170, 600, 40,
          size=24, color="#d8dde2")
    button(rbox, "YesBtn", "RESET", 0.5, 1, 130, -60, 220, 70,
           [call(resetter, "Yes", cls="ProgressReset")], color="#6e3535")
    button(rbox, "NoBtn", "KEEP", 0.5, 1, -130, -60, 220, 70,
           [call(resetter, "No", cls="ProgressReset")], color="#2f6f3e")
    resetter.add("ProgressReset", panel=reset)

    menu.add("MainMenu1", Panels=[main, settings, exit_panel, policy], totalCash=cash)
    return doc
