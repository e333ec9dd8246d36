"""Photographs Nimbrel's windows for the user guide; run by scripts/screenshots on its display.

    python3 screenshots.py OUTPUT-DIR
"""

import pathlib
import subprocess
import sys
import time

OUT = pathlib.Path(sys.argv[1])


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                          check=False).stdout.strip()


def window(title, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = xdotool("search", "--onlyvisible", "--name", f"^{title}$").split()
        if found:
            return found[-1]
        time.sleep(0.2)
    sys.exit(f"the window \"{title}\" did not show")


def keys(*names):
    xdotool("key", "--delay", "60", *names)


def type_text(text):
    xdotool("type", "--delay", "15", text)


def photograph(window_id, name):
    xdotool("windowactivate", "--sync", window_id)
    time.sleep(0.6)  # let it draw
    subprocess.run(["import", "-window", window_id, str(OUT / f"{name}.png")], check=True)
    print(f"{name}.png")


def dialog(open_keys, title, name, close_keys=("Escape",)):
    keys(*open_keys)
    shown = window(title)
    photograph(shown, name)
    keys(*close_keys)
    time.sleep(0.5)


main = window("Nimbrel 2\\.5b", timeout=60)
xdotool("windowactivate", "--sync", main)
type_text("friend@nimbrel.example")
keys("Tab")
type_text("First try")
keys("alt+r", "y", "Return")
keys("Tab", "Tab", "Tab")
type_text("remailer@a")
keys("Tab", "Tab", "Tab")
type_text("Hello from nowhere in particular.")
photograph(main, "main-window")

dialog(["alt+p", "o"], "PGP Options", "pgp-options")
dialog(["alt+f", "o"], "Options", "mail-options")
dialog(["alt+m", "r"], "E-mail Transfer Options", "transfer-options")
dialog(["alt+w", "o"], "Web Browser Options", "browser-options")
dialog(["alt+h", "a"], "About Nimbrel", "about")
keys("alt+h", "i")
photograph(window("Nimbrel Help"), "help")
