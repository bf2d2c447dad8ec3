"""The main menu and the screens behind it."""
from scenes.common import *  # noqa: F401,F403


def build_main_menu():
    doc = SceneDoc("MainMenu")
    menu = doc.root("MenuManager", visual=shape("none"))
    doc.roots.append(camera(None, "Camera", (0, 2, -10), (0, 0, 0)))
    cv = canvas(doc)
    Node("Background", cv, ui=ui_fill("#1d2a1a"))
    label(cv, "Title", "SLOGMIRE", 0.5, 0, 0, 80, 800, 100, size=80, color="#e8c872")
    Node("CoinIcon", cv, ui=ui_at(1, 0, -230, 50, 44, 44, "#ffd21f", image="coin"))
    cash = label(cv, "TotalCash", "0", 1, 0, -120, 50, 160, 50, size=34, color="#ffd21f",
                 align="left")
    label(cv, "Pick", "SELECT A MISSION", 0.5, 0, 0, 170, 600, 50, size=32)
    for n in range(LEVELS):
        col, row = n % 5, n // 5
        button(cv, f"Level{n + 1}", f"LEVEL {n + 1}", 0.5, 0.5, -440 + col * 220, -20 + row * 130,
               190, 100, [call(menu, "PlayLevel", n, cls="MissionMenu")], color="#3c6e2f",
               text_size=28)
    button(cv, "MusicOnBtn", "MUSIC ON", 0, 1, 120, -60, 190, 64,
           [call(menu, "MusicOnn", cls="MissionMenu")], color="#35506e", text_size=22)
    button(cv, "MusicOffBtn", "MUSIC OFF", 0, 1, 330, -60, 190, 64,
           [call(menu, "MusicOff", cls="MissionMenu")], color="#5a3a3a", text_size=22)
    menu.add("MissionMenu", totalCash=cash)
    return doc


def build_placeholder(name, title):
    doc = SceneDoc(name)
    screen = doc.root("Screen", visual=shape("none"))
    screen.add("PlaceholderScreen")
    doc.roots.append(camera(None, "Camera", (0, 2, -10), (0, 0, 0)))
    cv = canvas(doc)
    Node("Background", cv, ui=ui_fill("#1d2430"))
    label(cv, "Title", title, 0.5, 0.5, 0, -40, 900, 100, size=64, color="#e8c872")
    label(cv, "Note", "Coming soon", 0.5, 0.5, 0, 40, 600, 50, size=30, color="#c0c8d0")
    button(cv, "BackBtn", "BACK", 0, 1, 120, -60, 180, 64,
           [call(screen, "Back", cls="PlaceholderScreen")], color="#5a3a3a")
    return doc
