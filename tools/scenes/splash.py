"""The launch scene: the menu-music player, the ad mediation manager with its loading overlay,
the consent flow, and the splash screen. The player, the manager and the consent controller
survive every later scene load."""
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
    ads_manager(doc)
    doc.root("GDPRController", visual=shape("none")).add("GDPRController")
    return doc


def ads_manager(doc):
    """The manager carries its own canvas, so the overlay goes with it across loads."""
    mgr = doc.root("AdsManager", visual=shape("none"))
    overlay_canvas = Node("Canvas", mgr, ui=ui_fill())
    loading = Node("Loading", overlay_canvas, active=False, ui=ui_fill("#000000d0"))
    label(loading, "Text", "Loading...", 0.5, 0.5, 0, 0, 600, 80, size=48, color="#e8c872")
    loading.add("LoadingAds", handler=mgr, IsTimeScaled=False)
    mgr.add("AdmobAdsManager", Loading=loading)
    return mgr
