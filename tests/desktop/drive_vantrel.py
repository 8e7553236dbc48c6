#!/usr/bin/env python3
"""Drives the real vantrel under Xvfb as a user would, and checks what the screen shows.

usage: drive_vantrel.py SCENARIO --vantrel EXE --convert EXE --xtool EXE --fixtures DIR --artifacts DIR

Scenarios:
  session     start, panels and grid after the fades, drop a model, F9 twice, export through the
              save dialog (compared with vantrel-convert), Delete, drop a Shift-JIS named model,
              Delete, load through the open dialog,
              background colour through the colour dialog, close button -> exit code 0
  no-zenity   zenity missing from PATH: "開く" reports a cancel, stderr says how to install it,
              the program goes on and closes cleanly
  no-display  neither DISPLAY nor WAYLAND_DISPLAY: one line on stderr and a non-zero exit at once;
              a DISPLAY with no server, a WAYLAND_DISPLAY naming no socket: "cannot open display"
              and exit 1 within 5 s; with SDL_VIDEODRIVER set on purpose it runs (off-screen)
              until SIGTERM
  resize      the minimum size 800 x 600 in WM_NORMAL_HINTS; shrunk to 640 x 480 and 520 x 400, grown
              to 1024 x 700 and back to 800 x 600: every panel at its place each time, and at the end
              pixel for pixel where it was
  failures    a dropped PNG: the reason on stderr and on the popup's second line, a translucent dark
              band behind the popup line over a panel; F1 with a launcher that fails: the English
              line on stderr and a popup saying where readme.txt is
Screenshots of the run are kept in the artifacts folder.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

WIDTH, HEIGHT = 800, 600
BACKGROUND = (11, 22, 33)  # the kit's initial background colour
GRID = (192, 192, 192)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message, flush=True)


# ---------------------------------------------------------------- images

class Shot:
    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def count(self, x0, y0, x1, y1, predicate):
        n = 0
        for y in range(max(0, y0), min(self.height, y1)):
            row = y * self.width * 3
            for x in range(max(0, x0), min(self.width, x1)):
                i = row + x * 3
                if predicate(self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]):
                    n += 1
        return n

    def mean_brightness(self, x0, y0, x1, y1):
        total, n = 0, 0
        for y in range(y0, y1):
            for x in range(x0, x1):
                r, g, b = self.pixel(x, y)
                total += (r + g + b) / 3
                n += 1
        return total / max(n, 1)

    def save_png(self, path):
        raw = b"".join(b"\0" + self.rgb[y * self.width * 3:(y + 1) * self.width * 3] for y in range(self.height))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))


def parse_ppm(data):
    # P6 <w> <h> <max>\n<rgb bytes>
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise Failure("unexpected screenshot format")
    w, h = int(fields[1]), int(fields[2])
    return Shot(w, h, data[pos:pos + w * h * 3])


def close_to(color, r, g, b, tolerance=12):
    return all(abs(a - c) <= tolerance for a, c in zip(color, (r, g, b)))


# ---------------------------------------------------------------- the session

class Session:
    def __init__(self, args, env_extra=None, path=None):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="vantrel-desktop-")
        self.shots = 0
        self.xvfb = None
        self.app = None
        self.window = None
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "run")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "DBUS_SESSION_BUS_ADDRESS"):
            self.env.pop(key, None)
        self.env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
                         "LIBGL_ALWAYS_SOFTWARE": "1", "VANTREL_DEBUG_LAYOUT": "1", "LC_ALL": "C.UTF-8",
                         "GSETTINGS_BACKEND": "memory"})
        if env_extra:
            self.env.update(env_extra)
        self.app_env = dict(self.env)
        if path is not None:
            self.app_env["PATH"] = path
        self.stderr_path = os.path.join(self.tmp, "vantrel.stderr")

    # -- processes
    def start_xvfb(self):
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            part = os.read(read_fd, 16)
            if not part:
                break
            number += part
        os.close(read_fd)
        check(number.strip().isdigit(), "Xvfb started")
        self.env["DISPLAY"] = ":" + number.strip().decode()
        self.app_env["DISPLAY"] = self.env["DISPLAY"]

    def start_app(self):
        self.stderr_file = open(self.stderr_path, "wb")
        self.app = subprocess.Popen([self.args.vantrel], env=self.app_env, cwd=self.tmp,
                                    stdout=subprocess.DEVNULL, stderr=self.stderr_file)

    def stop(self):
        for proc in (self.app, self.xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(10)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def run(self, *argv, timeout=30, check_rc=True):
        r = subprocess.run(list(argv), env=self.env, capture_output=True, timeout=timeout)
        if check_rc and r.returncode != 0:
            raise Failure(f"{argv[0]} failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
        return r.stdout.decode(errors="replace")

    def xdotool(self, *argv, **kw):
        return self.run("xdotool", *argv, **kw)

    def find_window(self, name, seconds=20):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if self.app and self.app.poll() is not None:
                raise Failure(f"vantrel ended early with {self.app.returncode}:\n{self.stderr_text()}")
            out = self.xdotool("search", "--name", name, check_rc=False).split()
            if out:
                return out[0]
            time.sleep(0.2)
        raise Failure(f"no window named {name!r}")

    def find_visible_class(self, name, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            out = self.xdotool("search", "--onlyvisible", "--class", name, check_rc=False).split()
            if out:
                return out[-1]
            time.sleep(0.2)
        raise Failure(f"no window of class {name!r}")

    def wait_gone_class(self, name, seconds):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if not self.xdotool("search", "--onlyvisible", "--class", name, check_rc=False).split():
                return
            time.sleep(0.2)
        raise Failure(f"a {name!r} window stayed open")

    def stderr_text(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    # -- what the program shows
    def peek(self):
        data = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"], env=self.env,
                              capture_output=True, timeout=30, check=True).stdout
        return parse_ppm(data)

    def keep(self, shot, label):
        self.shots += 1
        os.makedirs(self.args.artifacts, exist_ok=True)
        shot.save_png(os.path.join(self.args.artifacts, f"{self.args.scenario}-{self.shots:02d}-{label}.png"))
        return shot

    def screenshot(self, label):
        return self.keep(self.peek(), label)

    def screenshot_when(self, label, predicate, seconds=10):
        """Screenshots until predicate(shot) holds or time runs out (a loaded machine may be slow)."""
        deadline = time.time() + seconds
        shot = self.peek()
        while not predicate(shot) and time.time() < deadline:
            time.sleep(0.25)
            shot = self.peek()
        return self.keep(shot, label)

    def layout(self):
        """The last panel layout the program printed: {title: rect}, {widget id: rect}."""
        text = self.stderr_text()
        end = text.rfind("layout end")
        begin = text.rfind("layout begin", 0, end)
        panels, widgets = {}, {}
        if begin < 0:
            return panels, widgets
        for line in text[begin:end].splitlines():
            parts = line.split(" ")
            if len(parts) >= 8 and parts[1] == "panel":
                panels[" ".join(parts[7:])] = tuple(int(v) for v in parts[3:7])
            elif len(parts) == 8 and parts[1] == "widget":
                widgets[parts[3]] = tuple(int(v) for v in parts[4:8])
        return panels, widgets

    def wait_layout(self, predicate, what, seconds=10):
        deadline = time.time() + seconds
        while time.time() < deadline:
            panels, widgets = self.layout()
            if predicate(panels, widgets):
                return panels, widgets
            time.sleep(0.1)
        raise Failure(f"layout never showed {what}: {self.layout()}")

    def focus(self):
        self.xdotool("windowfocus", "--sync", self.window, check_rc=False)

    def key(self, name):
        self.focus()
        self.xdotool("key", name)

    def click(self, rect):
        x, y, w, h = rect
        self.focus()
        self.xdotool("mousemove", "--window", self.window, str(x + w // 2), str(y + h // 2))
        time.sleep(0.15)
        self.xdotool("click", "1")
        time.sleep(0.15)
        # park the cursor over the scene, away from the panels
        self.xdotool("mousemove", "--window", self.window, "300", "300")

    def type_text(self, text):
        """Types text into a GTK entry: ASCII as keys, every other character through GTK's own
        Unicode entry (ctrl+shift+u, its hex code, space), since xdotool's remapped keys for
        non-ASCII characters can be read before the remapping lands."""
        run = ""
        for ch in text:
            if ord(ch) < 0x80:
                run += ch
                continue
            if run:
                self.xdotool("type", "--delay", "40", run)
                run = ""
            self.xdotool("key", "ctrl+shift+u")
            self.xdotool("type", "--delay", "40", f"{ord(ch):x}")
            self.xdotool("key", "space")
        if run:
            self.xdotool("type", "--delay", "40", run)

    def answer_file_dialog(self, title, path, location_bar=False):
        """Types path into the dialog and confirms; False when the dialog had to be cancelled."""
        dialog = self.find_window(title, 30)
        time.sleep(1.5)
        self.xdotool("windowfocus", "--sync", dialog, check_rc=False)
        if location_bar:
            # the open dialog has no name field: open its location entry first, so no typed
            # character is lost while it appears
            self.xdotool("key", "ctrl+l")
            time.sleep(0.8)
        self.xdotool("key", "ctrl+a")
        self.type_text(path)
        time.sleep(1.0)
        self.xdotool("key", "Return")
        # a name that exists may need a second confirmation
        deadline = time.time() + 10
        while time.time() < deadline:
            if not self.xdotool("search", "--name", title, check_rc=False).split():
                return True
            time.sleep(0.3)
        self.xdotool("key", "Escape")
        self.xdotool("key", "Escape")
        return False

    def through_file_dialog(self, button, title, path, done, location_bar=False, attempts=3):
        """Pushes button and answers its file dialog with path until done() holds.

        On a loaded machine GTK can still drop a typed character; then the typed path is wrong,
        so the whole exchange is tried again."""
        for attempt in range(attempts):
            self.click(button)
            self.answer_file_dialog(title, path, location_bar)
            deadline = time.time() + 10
            while time.time() < deadline:
                if done():
                    return True
                time.sleep(0.2)
            print(f"note: {title}: attempt {attempt + 1} did not take {path!r}; trying again", flush=True)
        return False

    def close_and_wait(self):
        self.run(self.args.xtool, "close", self.window)
        try:
            code = self.app.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("vantrel did not end after the close button")
        check(code == 0, f"close button ends vantrel with exit code 0 (got {code})")


def is_grid(r, g, b):
    return abs(r - g) < 20 and abs(g - b) < 20 and 120 < r < 230


def is_model_red(r, g, b):
    # the lit red box; the red axis (255, 0, 0) and its antialiased edge have no green or blue
    return r > 150 and 50 < g < 150 and 50 < b < 150 and r - g > 80


def is_white(r, g, b):
    return r > 230 and g > 230 and b > 230


def panel_is_drawn(shot, rect):
    x, y, w, h = rect
    return shot.mean_brightness(x + 2, y + 2, x + w - 2, y + h - 2) > 150


def check_start(s):
    s.window = s.find_window("Vantrel")
    deadline = time.time() + 15
    title = ""
    while time.time() < deadline:
        title = s.xdotool("getwindowname", s.window).strip()
        if title != "Vantrel":  # the name SDL opens the window with, before the start scene sets it
            break
        time.sleep(0.1)
    check(title == "Vantrel α5", f"window title is 'Vantrel α5' ({title!r})")
    geometry = s.xdotool("getwindowgeometry", s.window)
    check(f"{WIDTH}x{HEIGHT}" in geometry, f"client size {WIDTH}x{HEIGHT}")
    panels, _ = s.wait_layout(lambda p, w: "設定" in p and "出力設定" in p, "panels 0 and 3", 15)
    time.sleep(2.5)  # 1 s fade-in, 0.5 s out, 0.5 s in
    shot = s.screenshot("start")
    panels, _ = s.layout()
    check(sorted(panels) == sorted(["設定", "出力設定"]), f"only panels 0 and 3 are shown ({sorted(panels)})")
    x, y, w, h = panels["設定"]
    check((x + w, y + h) == (WIDTH - 4, HEIGHT - 4), f"panel 0 sits 4 px from the bottom-right corner {panels['設定']}")
    x, y, w, h = panels["出力設定"]
    check((x + w, y) == (WIDTH - 4, 4), f"panel 3 sits 4 px from the top-right corner {panels['出力設定']}")
    check(panel_is_drawn(shot, panels["設定"]) and panel_is_drawn(shot, panels["出力設定"]), "both panels are drawn")
    check(all(close_to(shot.pixel(px, py), *BACKGROUND, tolerance=2) for px, py in [(3, 3), (200, 20), (10, 150)]),
          "the background colour fills the sky")
    check(shot.count(0, 300, 560, 600, is_grid) > 1500, "the grey grid covers the ground")
    check(shot.count(0, 0, WIDTH, HEIGHT, lambda r, g, b: r > 100 and r > 3 * (g + b)) > 40, "the red x axis")
    check(shot.count(0, 0, WIDTH, HEIGHT, lambda r, g, b: g > 60 and g > 2 * (r + b)) > 40, "the green y axis")
    check(shot.count(0, 0, WIDTH, HEIGHT, lambda r, g, b: b > 100 and b > 2 * (r + g)) > 20, "the blue z axis")
    check(shot.count(200, 60, 600, 130, is_white) == 0, "no popup yet")
    return shot, panels


def changed_pixels(a, b, rect):
    x, y, w, h = rect
    n = 0
    for py in range(y + 2, y + h - 2):
        for px in range(x + 2, x + w - 2):
            if max(abs(p - q) for p, q in zip(a.pixel(px, py), b.pixel(px, py))) > 60:
                n += 1
    return n


def open_preview_panel(s):
    """Opens "プレビュー設定" at the top centre, where the popups rise: its rect and how it looks."""
    _, widgets = s.layout()
    s.click(widgets["bt_open2"])
    panels, _ = s.wait_layout(lambda p, w: "プレビュー設定" in p, "panel 2 shown")
    preview = panels["プレビュー設定"]
    time.sleep(0.5)
    quiet = s.screenshot_when("preview-open", lambda shot: panel_is_drawn(shot, preview))
    check(panel_is_drawn(quiet, preview), "panel 2 is drawn")
    return preview, quiet


def wait_stderr(s, text, seconds=10):
    deadline = time.time() + seconds
    while text not in s.stderr_text() and time.time() < deadline:
        time.sleep(0.2)
    return text in s.stderr_text()


def scenario_session(s):
    s.start_xvfb()
    s.start_app()
    before, panels = check_start(s)

    preview, quiet = open_preview_panel(s)
    _, widgets = s.layout()

    # drop a model whose path has Japanese and a space
    model = os.path.join(s.tmp, "モデル 箱.mqo")
    shutil.copy(os.path.join(s.args.fixtures, "box.mqo"), model)
    s.run(s.args.xtool, "drop", s.window, "300", "300", model)
    model_shown = lambda shot: shot.count(250, 150, 550, 480, is_model_red) > 20000
    popup_shown = lambda shot: shot.count(200, 50, 600, 120, is_white) > 30
    model_gone = lambda shot: shot.count(250, 150, 550, 480, is_model_red) < 200
    popup_over_panel = lambda shot: changed_pixels(quiet, shot, preview) > 40
    shot = s.screenshot_when("dropped", lambda shot: model_shown(shot) and popup_over_panel(shot))
    check(model_shown(shot), "the dropped model shows in the preview")
    check(before.count(250, 150, 550, 480, is_model_red) < 200, "and was not there before")
    check(popup_over_panel(shot),
          f"the popup '表示しました' is drawn over the open panel 2 ({changed_pixels(quiet, shot, preview)} pixels)")

    s.click(widgets["bt_open2"])
    s.wait_layout(lambda p, w: "プレビュー設定" not in p, "panel 2 hidden again")
    risen_popup_shown = lambda shot: shot.count(200, 0, 600, 120, is_white) > 30
    shot = s.screenshot_when("popup", risen_popup_shown)
    check(risen_popup_shown(shot), "the popup '表示しました' is drawn")

    # F9 hides panel 0, F9 again shows it
    main = panels["設定"]
    s.key("F9")
    s.wait_layout(lambda p, w: "設定" not in p, "panel 0 hidden")
    shot = s.screenshot_when("f9-hidden", lambda shot: not panel_is_drawn(shot, main))
    check(not panel_is_drawn(shot, main), "F9 hides panel 0")
    s.key("F9")
    s.wait_layout(lambda p, w: "設定" in p, "panel 0 shown")
    shot = s.screenshot_when("f9-shown", lambda shot: panel_is_drawn(shot, main))
    check(panel_is_drawn(shot, main), "F9 shows panel 0 again")

    # F1 opens readme.txt beside the program, through xdg-open with the path as its one argument
    s.key("F1")
    deadline = time.time() + 10
    while not os.path.exists(s.xdg_record) and time.time() < deadline:
        time.sleep(0.2)
    time.sleep(0.3)
    readme = os.path.join(os.path.dirname(os.path.realpath(s.args.vantrel)), "readme.txt")
    opened = open(s.xdg_record, encoding="utf-8").read().splitlines() if os.path.exists(s.xdg_record) else []
    check(opened == [readme], f"F1 opens readme.txt with xdg-open ({opened})")
    check(os.path.isfile(readme), "readme.txt sits beside the program")

    # export through the save dialog, then compare with the command-line converter
    _, widgets = s.layout()
    out = os.path.join(s.tmp, "出力 box.pmd")
    s.through_file_dialog(widgets["bt_make"], "名前をつけて保存", out, lambda: os.path.exists(out))
    time.sleep(0.5)
    check(os.path.exists(out), "pmd出力 writes the chosen file")
    expected = os.path.join(s.tmp, "expected.pmd")
    s.run(s.args.convert, model, expected)
    with open(out, "rb") as a, open(expected, "rb") as b:
        written, reference = a.read(), b.read()
    check(len(written) > 0 and written == reference,
          f"the file equals vantrel-convert's ({len(written)} and {len(reference)} bytes)")
    shot = s.screenshot_when("exported", popup_shown)
    check(popup_shown(shot), "the popup '出力しました' is drawn")

    # Delete clears the model
    s.key("Delete")
    shot = s.screenshot_when("deleted", model_gone)
    check(model_gone(shot), "Delete clears the model")

    # a model named in Shift-JIS, as unpacked from a Windows archive: the drop's bytes open it
    shift_jis = os.path.join(os.fsencode(s.tmp), b"\x83\x82\x83\x66\x83\x8b.mqo")  # モデル.mqo
    shutil.copy(os.path.join(s.args.fixtures, "box.mqo"), shift_jis)
    s.run(s.args.xtool, "drop", s.window, "300", "300", shift_jis)
    shot = s.screenshot_when("dropped-shift-jis", model_shown)
    check(model_shown(shot), "a model whose name is not UTF-8 loads when dropped")
    s.key("Delete")
    shot = s.screenshot_when("deleted-again", model_gone)
    check(model_gone(shot), "Delete clears it")

    # load again through the open dialog
    s.through_file_dialog(widgets["bt_open"], "開く", model, lambda: model_shown(s.peek()), location_bar=True)
    shot = s.screenshot_when("opened", model_shown)
    check(model_shown(shot), "開く loads the chosen model")

    # the background colour through zenity's colour chooser
    s.click(widgets["bt_open2"])
    _, widgets = s.wait_layout(lambda p, w: "bt_bgc" in w, "panel 2 with its colour button")
    s.click(widgets["bt_bgc"])
    chooser = s.find_visible_class("zenity", 30)
    time.sleep(1.0)
    s.xdotool("windowfocus", "--sync", chooser, check_rc=False)
    s.xdotool("key", "ctrl+a")
    s.xdotool("type", "--delay", "40", "#993366")
    s.xdotool("key", "Return")
    time.sleep(0.3)
    s.xdotool("key", "alt+s")  # the chooser's "_Select"
    s.wait_gone_class("zenity", 10)
    shot = s.screenshot_when("background", lambda shot: close_to(shot.pixel(3, 3), 0x99, 0x33, 0x66, tolerance=2))
    check(close_to(shot.pixel(3, 3), 0x99, 0x33, 0x66, tolerance=2), f"背景色 sets the background ({shot.pixel(3, 3)})")

    s.close_and_wait()


def panel_pixels_equal(a, b, rect, skip=None):
    """Pixels of rect that differ between a and b (skip: a rect left out, e.g. changing texts)."""
    x, y, w, h = rect
    n = 0
    for py in range(y, y + h):
        for px in range(x, x + w):
            if skip and skip[0] <= px < skip[0] + skip[2] and skip[1] <= py < skip[1] + skip[3]:
                continue
            if a.pixel(px, py) != b.pixel(px, py):
                n += 1
    return n


def scenario_resize(s):
    s.start_xvfb()
    s.start_app()
    check_start(s)
    hints = s.run("xprop", "-id", s.window, "WM_NORMAL_HINTS")
    check("program specified minimum size: 800 by 600" in hints,
          f"the window manager is told the minimum size 800 x 600 ({hints.strip()!r})")
    _, widgets = s.layout()
    s.click(widgets["bt_open1"])
    s.click(widgets["bt_open2"])
    start, start_widgets = s.wait_layout(lambda p, w: len(p) == 4, "all four panels")
    time.sleep(0.5)
    before = s.screenshot("all-panels")

    def placed_for(width, height):
        def holds(panels, _):
            if len(panels) != 4:
                return False
            x, y, w, h = panels["設定"]
            x1, y1, w1, h1 = panels["入力設定"]
            x2, y2, w2, h2 = panels["プレビュー設定"]
            x3, y3, w3, h3 = panels["出力設定"]
            return ((x + w, y + h) == (width - 4, height - 4) and (x1, y1) == (4, 4) and
                    (x2, y2) == ((width - w2) // 2, 4) and (x3 + w3, y3) == (width - 4, 4))
        return holds

    for width, height in [(640, 480), (520, 400), (1024, 700), (800, 600)]:
        s.xdotool("windowsize", s.window, str(width), str(height))
        panels, _ = s.wait_layout(placed_for(width, height), f"the panels placed for {width} x {height}")
        check(True, f"at {width} x {height} every panel is at its place ({panels})")
        if (width, height) == (640, 480):
            time.sleep(0.5)
            small = s.screenshot("640x480")
            x, y, w, h = panels["設定"]
            check(panel_is_drawn(small, panels["設定"]) and x + w <= 640 and y + h <= 480,
                  "at 640 x 480 the main panel with 開く and pmd出力 is inside the window")
    panels, widgets = s.layout()
    check(panels == start, f"grown back to 800 x 600, the panels are where they were ({panels} vs {start})")
    time.sleep(0.5)
    after = s.screenshot("back-to-800x600")
    fps, counter = start_widgets["tx_fps"], start_widgets["tx_counter"]
    changing = (fps[0], fps[1], counter[0] + counter[2] - fps[0], fps[3])  # the frame rate and the counter
    for title, rect in start.items():
        differing = panel_pixels_equal(before, after, rect, changing if title == "設定" else None)
        check(differing == 0, f"and {title} looks as it did, pixel for pixel ({differing} pixels differ)")
    s.close_and_wait()


def make_png(path):
    Shot(4, 4, bytes([200, 30, 30] * 16)).save_png(path)


def scenario_failures(s):
    s.start_xvfb()
    s.start_app()
    check_start(s)
    preview, quiet = open_preview_panel(s)  # the bands show over it

    picture = os.path.join(s.tmp, "picture.png")
    make_png(picture)
    s.run(s.args.xtool, "drop", s.window, "300", "300", picture)
    told = f"vantrel: {picture} is not an MQO document"
    check(wait_stderr(s, told), f"a dropped PNG: stderr says '{told}'")

    x, y, w, h = preview
    span = (400 - 60, 400 + 60)  # inside the band of the shortest line, 「ロードに失敗しました」

    def band_rows(shot):
        """Rows of the panel darkened across the middle: a band is one popup line high."""
        rows = []
        for py in range(y + 2, y + h - 2):
            darker = sum(1 for px in range(*span)
                         if sum(quiet.pixel(px, py)) - sum(shot.pixel(px, py)) > 150)
            if darker >= 0.6 * (span[1] - span[0]):
                rows.append(py)
        return rows

    def two_lines(shot):
        return len(band_rows(shot)) >= 2 * 20 - 4  # each line's band is 20 pixels high

    shot = s.screenshot_when("dropped-png", two_lines)
    rows = band_rows(shot)
    check(two_lines(shot), f"a dark band lies behind each of the popup's two lines over the panel ({len(rows)} rows)")
    band = [sum(shot.pixel(px, py)) / 3 for py in rows for px in range(*span)
            if not is_white(*shot.pixel(px, py))]
    mean = sum(band) / max(len(band), 1)
    check(40 < mean < 170, f"and it is translucent: the panel shows through (mean brightness {mean:.0f})")
    # the reason is on the second line: its band reaches past the first line's on both sides
    wide = [py for py in rows if sum(quiet.pixel(300, py)) - sum(shot.pixel(300, py)) > 150 and
            sum(quiet.pixel(500, py)) - sum(shot.pixel(500, py)) > 150]
    check(len(wide) >= 8, f"the second line, the reason with the file's name, is the longer one ({len(wide)} rows)")
    time.sleep(5)  # this popup ends

    # F1 with a launcher that fails, as xdg-open does when the system has no program for text files
    s.key("F1")
    readme = os.path.join(os.path.dirname(os.path.realpath(s.args.vantrel)), "readme.txt")
    told = (f"vantrel: cannot open the help: xdg-open ended with exit status 4 (the program to open it with failed); "
            f"it is {readme}")
    check(wait_stderr(s, told), f"F1 with a failing launcher: stderr says '{told}'")
    shot = s.screenshot_when("help-failed", two_lines)
    check(two_lines(shot), "and a popup of two lines says that the help could not be opened and where it is")
    check(s.app.poll() is None, "the program goes on")
    s.close_and_wait()


def scenario_no_zenity(s):
    # PATH without zenity (and without anything else)
    s.start_xvfb()
    s.start_app()
    s.window = s.find_window("Vantrel")
    _, widgets = s.wait_layout(lambda p, w: "bt_open" in w, "the open button", 15)
    time.sleep(2.5)
    s.click(widgets["bt_open"])
    check(wait_stderr(s, "apt-get install zenity"), "stderr says how to install zenity")
    time.sleep(0.5)
    check(s.app.poll() is None, "the program goes on after the missing dialog")
    shot = s.screenshot("no-zenity")
    check(shot.count(250, 150, 550, 480, is_model_red) < 200, "a cancelled open loads nothing")
    s.close_and_wait()


def scenario_no_display(s):
    env = dict(s.app_env)
    env.pop("DISPLAY", None)
    r = subprocess.run([s.args.vantrel], env=env, cwd=s.tmp, capture_output=True, timeout=30)
    lines = r.stderr.decode(errors="replace").splitlines()
    check(r.returncode != 0, f"without a display vantrel exits non-zero ({r.returncode})")
    check(len(lines) == 1 and "no display" in lines[0], f"and says so in one line ({lines})")

    # a display that is named but cannot be reached: no off-screen fallback, one line, exit 1
    number = next(n for n in range(971, 999) if not os.path.exists(f"/tmp/.X11-unix/X{n}"))
    unreachable = [({"DISPLAY": f":{number}"}, f":{number}"),
                   ({"WAYLAND_DISPLAY": "vantrel-no-such-socket"}, "vantrel-no-such-socket")]
    for extra, name in unreachable:
        env_unreachable = dict(env)
        env_unreachable.update(extra)
        started = time.time()
        try:
            r = subprocess.run([s.args.vantrel], env=env_unreachable, cwd=s.tmp, capture_output=True, timeout=5)
        except subprocess.TimeoutExpired:
            raise Failure(f"with {extra} vantrel still runs after 5 s")
        seconds = time.time() - started
        lines = r.stderr.decode(errors="replace").splitlines()
        check(r.returncode == 1, f"with {extra} vantrel exits with 1 ({r.returncode}, {seconds:.1f} s)")
        check(lines == [f"vantrel: cannot open display {name}"], f"and names the display in one line ({lines})")

    env["SDL_VIDEODRIVER"] = "offscreen"
    app = subprocess.Popen([s.args.vantrel], env=env, cwd=s.tmp, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE)
    time.sleep(4)
    running = app.poll() is None
    app.terminate()
    try:
        _, err = app.communicate(timeout=20)
    except subprocess.TimeoutExpired:
        app.kill()
        app.wait()
        raise Failure("vantrel did not end after SIGTERM")
    check(running, f"with SDL_VIDEODRIVER=offscreen it runs ({err.decode(errors='replace')[-500:]})")
    check(app.returncode == 0, f"and SIGTERM ends it with exit code 0 (got {app.returncode})")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=["session", "no-zenity", "no-display", "resize", "failures"])
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--convert", required=True)
    parser.add_argument("--xtool", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            print(f"{tool} is missing: scripts/install-deps installs it", file=sys.stderr)
            return 1
    # keep only this run's screenshots
    if os.path.isdir(args.artifacts):
        for name in os.listdir(args.artifacts):
            if name.startswith(args.scenario + "-"):
                os.remove(os.path.join(args.artifacts, name))
    # the folder of the stand-in PATH entries goes when the run ends: left behind, they crowd
    # the file dialog's completion of "/tmp/v…" until typed characters are lost
    bin_folder = tempfile.mkdtemp(prefix="vantrel-nopath-" if args.scenario == "no-zenity" else "vantrel-fakebin-")
    if args.scenario == "no-zenity":
        s = Session(args, path=bin_folder)
    else:
        # a stand-in xdg-open first on the PATH records what F1 asks it to open
        fake = bin_folder
        record = os.path.join(fake, "xdg-open.args")
        launcher = os.path.join(fake, "xdg-open")
        # in "failures" it fails as xdg-open does when no program opens text files
        failing = '\necho "/usr/bin/xdg-open: 882: x-terminal-emulator: not found" >&2; exit 4' \
            if args.scenario == "failures" else ""
        with open(launcher, "w") as f:
            f.write('#!/bin/sh\nfor a in "$@"; do printf \'%s\\n\' "$a"; done > "' + record + '"' + failing + '\n')
        os.chmod(launcher, 0o755)
        s = Session(args, path=fake + os.pathsep + os.environ.get("PATH", ""))
        s.xdg_record = record
    try:
        if args.scenario == "session":
            scenario_session(s)
        elif args.scenario == "resize":
            scenario_resize(s)
        elif args.scenario == "failures":
            scenario_failures(s)
        elif args.scenario == "no-display":
            scenario_no_display(s)
        else:
            scenario_no_zenity(s)
    except Failure as e:
        print("FAILED:", e, file=sys.stderr)
        try:
            if s.window:
                s.screenshot("failure")
        except Exception:
            pass
        print("--- vantrel stderr (tail) ---", file=sys.stderr)
        print(s.stderr_text()[-4000:] if os.path.exists(s.stderr_path) else "", file=sys.stderr)
        return 1
    finally:
        s.stop()
        shutil.rmtree(bin_folder, ignore_errors=True)
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
