"""The launch scene: the menu-music player and the splash screen."""
from scenes.common import *  # noqa: F401,F403


def build_splash():
    doc = SceneDoc("Splash")
    player = doc.root("MenuMusicPlayer", visual=shape("none"))
    player.add("splashloading", menu="menu_music")
    Node("Music", player).add("AudioSource", clip="menu_music", loop=True, volume=0.8)
    doc.roots.append(camera(None, "Camera", (0, 2, -10), (0, 0, 0)))
    cv = canvas(doc)
    Node("Background", cv, ui=ui_fill("#2a1d12"))
    label(cv, "Title", "SLOGMIRE", 0.5, 0.5, 0, -60, 900, 140, size=110, color="#e8c872")
    label(cv, "Tagline", "Heavy trucks. Deep mud.", 0.5, 0.5, 0, 50, 700, 50, size=34,
          color="#d8cbb0")
    # The bar fills over the splash's 8 s (the window draws it from the left).
    Node("LoadingBar", cv, ui=ui_at(0.5, 1, 0, -80, 500, 14, "#e8c872", fill_seconds=8))
    return doc
