#!/usr/bin/env python3
"""Drives the real vantrel under Xvfb as a user would, and checks what the screen shows.

usage: drive_vantrel.py SCENARIO --vantrel EXE --convert EXE --xtool EXE --fixtures DIR --artifacts DIR

Scenarios:
  session     start, panels and grid after the fades, drop a model, F9 twice, export through the
              save dialog (compared with vantrel-convert), Delete, drop a Shift-JIS named model,
              Delete, load through the open dialog,
              background colour through the colour dialog, close button -> exit code 0
  dialog-failures
              the dialog program missing beside vantrel, killed while open, without a display:
              each time a popup and a line on stderr say why, nothing loads, the program goes on
              and closes cleanly
  shift-jis-dialogs
              under openbox, in a folder named in Shift-JIS: the open dialog is transient for and
              modal to the window and stays above it when the window is clicked; each Shift-JIS
              test name is listed under "Model(*.mqo)", chosen by typing and by clicking, and
              loaded; the save dialog writes into the folder under its bytes, with the side file,
              and asks before it replaces a file
  panels-loading
              a panel dragged past the window's edges stops with its title bar inside; a dragged
              panel stays through resizes, moved in only as far as its title bar needs; a panel
              shown again by its button is inside the window (each title bar by its pixels); a
              model with large PNG textures dropped: a screenshot during the load shows
              「読み込み中…」 over the scene, and afterwards the notice is gone
  no-display  neither DISPLAY nor WAYLAND_DISPLAY: one line on stderr and a non-zero exit at once;
              a DISPLAY with no server, a WAYLAND_DISPLAY naming no socket: "cannot open display"
              and exit 1 within 5 s; with SDL_VIDEODRIVER set on purpose it runs (off-screen)
              until SIGTERM
Screenshots of the run are kept in the artifacts folder.
"""
import argparse
import os
import re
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
        self.window_manager = None
        self.window = None
        self.cwd = None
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

    def start_window_manager(self):
        self.window_manager = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
        deadline = time.time() + 20
        while time.time() < deadline:
            if "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check_rc=False):
                return
            time.sleep(0.2)
        raise Failure("openbox did not start")

    def start_app(self):
        self.stderr_file = open(self.stderr_path, "wb")
        self.app = subprocess.Popen([self.args.vantrel], env=self.app_env, cwd=self.cwd or self.tmp,
                                    stdout=subprocess.DEVNULL, stderr=self.stderr_file)

    def stop(self):
        for proc in (self.app, self.window_manager, self.xvfb):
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


def scenario_session(s):
    s.start_xvfb()
    s.start_app()
    before, panels = check_start(s)

    # "プレビュー設定" opens at the top centre, where the popups rise
    _, widgets = s.layout()
    s.click(widgets["bt_open2"])
    panels, _ = s.wait_layout(lambda p, w: "プレビュー設定" in p, "panel 2 shown")
    preview = panels["プレビュー設定"]
    time.sleep(0.5)
    quiet = s.screenshot_when("preview-open", lambda shot: panel_is_drawn(shot, preview))
    check(panel_is_drawn(quiet, preview), "panel 2 is drawn")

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

    # the background colour through the colour chooser
    s.click(widgets["bt_open2"])
    _, widgets = s.wait_layout(lambda p, w: "bt_bgc" in w, "panel 2 with its colour button")
    s.click(widgets["bt_bgc"])
    chooser = s.find_visible_class("vantrel-dialog", 30)
    time.sleep(1.0)
    s.xdotool("windowfocus", "--sync", chooser, check_rc=False)
    s.xdotool("key", "ctrl+a")
    s.xdotool("type", "--delay", "40", "#993366")
    s.xdotool("key", "Return")
    time.sleep(0.3)
    s.xdotool("key", "alt+s")  # the chooser's "_Select"
    s.wait_gone_class("vantrel-dialog", 10)
    shot = s.screenshot_when("background", lambda shot: close_to(shot.pixel(3, 3), 0x99, 0x33, 0x66, tolerance=2))
    check(close_to(shot.pixel(3, 3), 0x99, 0x33, 0x66, tolerance=2), f"背景色 sets the background ({shot.pixel(3, 3)})")
    # the chooser starts on the colour shown: taken as it opens, the background stays
    s.click(widgets["bt_bgc"])
    chooser = s.find_visible_class("vantrel-dialog", 30)
    time.sleep(1.0)
    s.xdotool("windowfocus", "--sync", chooser, check_rc=False)
    s.xdotool("key", "alt+s")
    s.wait_gone_class("vantrel-dialog", 10)
    time.sleep(0.5)
    shot = s.screenshot("background-kept")
    check(close_to(shot.pixel(3, 3), 0x99, 0x33, 0x66, tolerance=2),
          f"the colour dialog starts on the background's colour ({shot.pixel(3, 3)})")

    s.close_and_wait()


def wait_stderr(s, text, seconds=15):
    deadline = time.time() + seconds
    while text not in s.stderr_text() and time.time() < deadline:
        time.sleep(0.2)
    return text in s.stderr_text()


def failure_told(s, label, reason):
    """"開く" pushed; the dialog fails for reason: the line on stderr, the popup, nothing loaded."""
    check(wait_stderr(s, reason), f"{label}: stderr says {reason!r}")
    popup_shown = lambda shot: shot.count(150, 0, 650, 140, is_white) > 30
    shot = s.screenshot_when(label, popup_shown)
    check(popup_shown(shot), f"{label}: a popup says why")
    check(shot.count(250, 150, 550, 480, is_model_red) < 200, f"{label}: nothing loads")
    check(s.app.poll() is None, f"{label}: the program goes on")


def start_and_open(s):
    s.start_app()
    s.window = s.find_window("Vantrel")
    _, widgets = s.wait_layout(lambda p, w: "bt_open" in w, "the open button", 15)
    time.sleep(2.5)  # the fades
    s.click(widgets["bt_open"])


def scenario_dialog_failures(s):
    s.start_xvfb()
    # a copy of the program without the dialog program beside it
    lonely = os.path.join(s.tmp, "lonely")
    os.makedirs(lonely)
    shutil.copy(s.args.vantrel, os.path.join(lonely, "vantrel"))
    real = s.args.vantrel
    s.args.vantrel = os.path.join(lonely, "vantrel")
    start_and_open(s)
    failure_told(s, "missing", "vantrel-dialog is missing")
    s.close_and_wait()
    s.stderr_file.close()

    # killed while it is open
    s.args.vantrel = real
    start_and_open(s)
    dialog = s.find_window("開く", 30)
    pid = int(s.xdotool("getwindowpid", dialog).strip())
    os.kill(pid, 9)
    failure_told(s, "killed", "was ended by signal 9")
    s.close_and_wait()
    s.stderr_file.close()

    # GTK cannot reach its display (a Wayland one that is not there), while the window can
    s.app_env["GDK_BACKEND"] = "wayland"
    s.app_env["WAYLAND_DISPLAY"] = "vantrel-no-such-socket"
    start_and_open(s)
    failure_told(s, "no-display", "cannot open the display")
    s.close_and_wait()

# ---------------------------------------------------------------- names from a Windows archive

SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support")
FOLDER = "モデル表"  # the folder, named in Shift-JIS on disk
ROW_TOP, ROW_HEIGHT = 83, 24  # the centre of the file list's first row in GTK's dialog, and the row pitch


def shift_jis_names():
    """The test names of tests/support/shift_jis_names.h: [(bytes, text)]."""
    with open(os.path.join(SUPPORT, "shift_jis_names.h"), encoding="utf-8") as f:
        header = f.read()
    names = [(bytes.fromhex(raw.replace("\\x", "")), text)
             for raw, text in re.findall(r'\{"((?:\\x[0-9A-Fa-f]{2})+)", u"([^"]+)"\}', header)]
    if len(names) < 5:
        raise Failure(f"shift_jis_names.h gave {names}")
    return names


def window_ids(text):
    return [int(v, 16) for v in re.findall(r"0x[0-9a-fA-F]+", text)]


def age(paths):
    """Access times far in the past, so that the next read of a file shows (relatime)."""
    for path in paths:
        os.utime(path, (1000, os.stat(path).st_mtime))


def read_since_aged(path):
    return os.stat(path).st_atime > 2000


def root_shot(s, label):
    data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], env=s.env,
                          capture_output=True, timeout=30, check=True).stdout
    return s.keep(parse_ppm(data), label)


def window_rect(s, window):
    out = s.xdotool("getwindowgeometry", window)
    x, y = map(int, re.search(r"Position: (-?\d+),(-?\d+)", out).groups())
    w, h = map(int, re.search(r"Geometry: (\d+)x(\d+)", out).groups())
    return x, y, w, h


def check_dialog_stays_above(s, widgets):
    s.click(widgets["bt_open"])
    dialog = s.find_window("開く", 30)
    time.sleep(1.5)
    transient = window_ids(s.run("xprop", "-id", dialog, "WM_TRANSIENT_FOR"))
    check(transient == [int(s.window)], f"the dialog is transient for the window ({transient}, {int(s.window):#x})")
    state = s.run("xprop", "-id", dialog, "_NET_WM_STATE")
    check("_NET_WM_STATE_MODAL" in state, f"and modal ({state.strip()})")
    # the dialog moved aside a little, so that the window can be clicked where it shows
    mx, my, _, _ = window_rect(s, s.window)
    s.xdotool("windowmove", dialog, str(mx + 60), str(my + 60))
    deadline = time.time() + 10
    while window_rect(s, dialog)[:2] != (mx + 60, my + 60) and time.time() < deadline:
        time.sleep(0.2)
    s.xdotool("mousemove", "--window", s.window, "20", "20")
    s.xdotool("click", "1")
    time.sleep(1.0)
    stacking = window_ids(s.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING"))
    check(int(dialog) in stacking and int(s.window) in stacking and
          stacking.index(int(dialog)) > stacking.index(int(s.window)),
          f"after a click on the window the dialog stays above it ({stacking})")
    shot = root_shot(s, "dialog-above-window")
    # where both are, the screen shows the dialog's light grey, not the dark sky of the window
    check(shot.mean_brightness(mx + 120, my + 120, mx + 220, my + 160) > 200, "the screenshot shows the dialog on top")
    s.xdotool("windowfocus", "--sync", dialog, check_rc=False)
    s.xdotool("key", "Escape")
    s.wait_gone_class("vantrel-dialog", 10)


def load_through_dialog(s, widgets, model, models, choose):
    """Clears, pushes 開く and has choose(dialog) pick model; true when model and only model was
    read, and it shows."""
    model_shown = lambda shot: shot.count(250, 150, 550, 480, is_model_red) > 20000
    s.key("Delete")
    s.screenshot_when("cleared", lambda shot: shot.count(250, 150, 550, 480, is_model_red) < 200)
    failures = s.stderr_text().count("vantrel: ")
    s.click(widgets["bt_open"])
    dialog = s.find_window("開く", 30)
    time.sleep(1.5)  # GTK reads the files it lists
    age(models)
    choose(dialog)
    deadline = time.time() + 15
    while not read_since_aged(model) and time.time() < deadline:
        time.sleep(0.2)
    s.wait_gone_class("vantrel-dialog", 10)
    shot = s.screenshot_when("loaded", model_shown)
    others = [m for m in models if m != model and read_since_aged(m)]
    return (read_since_aged(model) and not others and model_shown(shot) and
            s.stderr_text().count("vantrel: ") == failures)


def save_as(s, widgets, name):
    """Pushes pmd出力 and types name into the save dialog, which opens in the working folder."""
    s.click(widgets["bt_make"])
    dialog = s.find_window("名前をつけて保存", 30)
    time.sleep(1.5)
    s.xdotool("windowfocus", "--sync", dialog, check_rc=False)
    s.xdotool("key", "ctrl+a")
    s.type_text(name)
    time.sleep(1.0)
    s.xdotool("key", "Return")


def scenario_shift_jis_dialogs(s):
    names = shift_jis_names()
    folder = os.path.join(os.fsencode(s.tmp), FOLDER.encode("cp932"))
    os.makedirs(folder)
    models = []
    for raw, text in names:
        model = os.path.join(folder, raw + b".mqo")
        shutil.copy(os.path.join(s.args.fixtures, "box.mqo"), model)
        with open(os.path.join(folder, raw + b"_ja.txt"), "wb") as f:
            f.write((text + "のコメント").encode("cp932"))
        models.append((model, text))
    with open(os.path.join(folder, b"other.txt"), "w") as f:
        f.write("not a model\n")
    paths = [m for m, _ in models]
    probe = paths[0]
    age([probe])
    open(probe, "rb").read(1)
    if not read_since_aged(probe):
        print("note: this file system keeps no access times; which file was read is not checked", flush=True)
        globals()["read_since_aged"] = lambda path: True
    s.cwd = folder  # where the dialogs open

    s.start_xvfb()
    s.start_window_manager()
    s.start_app()
    s.window = s.find_window("Vantrel")
    _, widgets = s.wait_layout(lambda p, w: "bt_open" in w and "cb_comment" in w, "the panels", 15)
    time.sleep(2.5)  # the fades
    check_dialog_stays_above(s, widgets)

    for model, text in models:
        def type_name(dialog, text=text):
            s.xdotool("windowfocus", "--sync", dialog, check_rc=False)
            s.xdotool("key", "ctrl+l")
            time.sleep(0.8)
            s.type_text(text + ".mqo")
            time.sleep(1.0)
            s.xdotool("key", "Return")
        loaded = any(load_through_dialog(s, widgets, model, paths, type_name) for _ in range(3))
        check(loaded, f"{text}.mqo typed into 開く loads that file ({os.fsdecode(model)!r})")

    # GTK lists files by the names it shows; other.txt and the comments are not models
    listed = sorted(models, key=lambda m: m[1] + ".mqo")
    for row, (model, text) in enumerate(listed):
        def click_row(dialog, row=row):
            s.xdotool("mousemove", "--window", dialog, "300", str(ROW_TOP + ROW_HEIGHT * row))
            s.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        check(load_through_dialog(s, widgets, model, paths, click_row),
              f"row {row} of 開く under Model(*.mqo) is {text}.mqo, and a double click loads it")
    shown = lambda shot: shot.count(150, 0, 650, 140, is_white) > 30
    check(shown(s.screenshot_when("popup", shown)), "the popup 「表示しました」 is drawn")

    # the export reads the comment beside the last model, and the save dialog, opened in the
    # Shift-JIS folder, writes there under the folder's bytes
    last = listed[-1][0]
    s.click(widgets["cb_comment"])
    out = os.path.join(folder, "出力.pmd".encode())
    save_as(s, widgets, "出力.pmd")
    deadline = time.time() + 15
    while not os.path.exists(out) and time.time() < deadline:
        time.sleep(0.2)
    check(os.path.exists(out), f"pmd出力 writes {os.fsdecode(out)!r} inside the Shift-JIS folder")
    expected = os.path.join(s.tmp, "expected.pmd")
    plain = os.path.join(s.tmp, "plain.pmd")
    s.run(s.args.convert, "--comment", last, expected)
    s.run(s.args.convert, last, plain)
    time.sleep(0.5)
    with open(out, "rb") as a, open(expected, "rb") as b, open(plain, "rb") as c:
        written, reference, without = a.read(), b.read(), c.read()
    check(written == reference and written != without,
          f"it equals vantrel-convert --comment's, the comment beside the model included ({len(written)} bytes)")

    # the same name again: the dialog asks before the file is replaced
    os.utime(out, (1000, 1000))
    save_as(s, widgets, "出力.pmd")
    deadline = time.time() + 15
    asked = []
    while len(asked) < 2 and time.time() < deadline:
        asked = s.xdotool("search", "--onlyvisible", "--class", "vantrel-dialog", check_rc=False).split()
        time.sleep(0.2)
    root_shot(s, "replace-asked")
    check(len(asked) >= 2 and os.stat(out).st_mtime == 1000, "an existing file is replaced only after the dialog asks")
    s.xdotool("key", "alt+r")  # "_Replace"
    deadline = time.time() + 15
    while os.stat(out).st_mtime == 1000 and time.time() < deadline:
        time.sleep(0.2)
    time.sleep(0.5)
    with open(out, "rb") as a:
        check(os.stat(out).st_mtime != 1000 and a.read() == reference, "and once confirmed it is written again")
    s.close_and_wait()



TITLE = 24  # a panel's title bar


def title_bar_shown(s, shot, rect, label):
    """The panel's title bar lies inside the window and is drawn there: light, with dark text."""
    x, y, w, h = rect
    check(x >= 0 and y >= 0 and x + w <= shot.width and y + TITLE <= shot.height,
          f"{label}: the title bar {rect} lies inside the {shot.width}x{shot.height} window")
    strip = (x + 1, y + 1, x + w - 1, y + TITLE - 1)
    light = shot.count(*strip, lambda r, g, b: r > 190 and g > 190 and b > 190)
    dark = shot.count(*strip, lambda r, g, b: r < 90 and g < 90 and b < 90)
    check(light > (w - 2) * (TITLE - 2) * 0.6 and dark > 20,
          f"{label}: the title bar is drawn there ({light} light, {dark} text pixels)")


def drag(s, start, end, steps=12):
    """Drags with the left button from start to end (client pixels), in steps a frame can follow."""
    s.focus()
    s.xdotool("mousemove", "--window", s.window, "--", str(start[0]), str(start[1]))
    time.sleep(0.2)
    s.xdotool("mousedown", "1")
    time.sleep(0.2)
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        s.xdotool("mousemove", "--window", s.window, "--", str(x), str(y))
        time.sleep(0.05)
    time.sleep(0.2)
    s.xdotool("mouseup", "1")
    time.sleep(0.2)
    s.xdotool("mousemove", "--window", s.window, "300", "300")


def resize(s, width, height):
    s.xdotool("windowsize", s.window, str(width), str(height))
    deadline = time.time() + 10
    while time.time() < deadline:
        shot = s.peek()
        if (shot.width, shot.height) == (width, height):
            return
        time.sleep(0.2)
    raise Failure(f"the window never became {width}x{height}")


def big_png(path, side):
    """A side x side PNG of fine noise: its inflating and unfiltering take real time."""
    table = bytes(i & 15 for i in range(256))
    raw = bytearray()
    row = side * 3
    noise = os.urandom(row * side).translate(table)
    for y in range(side):
        raw += b"\x02" + noise[y * row:(y + 1) * row]  # "up" filter
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(bytes(raw), 1)))
        f.write(chunk(b"IEND", b""))


def scenario_panels_loading(s):
    s.start_xvfb()
    s.start_app()
    check_start(s)

    # the output panel dragged by its title far past the top-right corner
    panels, _ = s.layout()
    x, y, w, h = panels["出力設定"]
    drag(s, (x + 30, y + 10), (x + 30 + 600, y + 10 - 400))
    panels, _ = s.wait_layout(lambda p, _: p["出力設定"][:2] == (WIDTH - w, 0), "panel 3 against the corner")
    title_bar_shown(s, s.screenshot("dragged-past-corner"), panels["出力設定"], "dragged past the top-right corner")

    # the main panel dragged past the bottom edge: its title bar stays, the rest may go below
    x, y, w, h = panels["設定"]
    drag(s, (x + 30, y + 10), (200, HEIGHT + 300))
    panels, _ = s.wait_layout(lambda p, _: p["設定"][1] == HEIGHT - TITLE, "panel 0 at the bottom edge")
    title_bar_shown(s, s.screenshot("dragged-past-bottom"), panels["設定"], "dragged past the bottom edge")

    # and into the window: where it is put it stays, also through a larger window
    x, y, w, h = panels["設定"]
    drag(s, (x + 30, y + 10), (450 + 30, 350 + 10))
    panels, _ = s.wait_layout(lambda p, _: p["設定"][:2] == (450, 350), "panel 0 where it was put")
    resize(s, 1000, 700)
    panels, _ = s.wait_layout(lambda p, _: p["出力設定"][:2] == (WIDTH - w3(p), 0) and p["設定"][:2] == (450, 350),
                              "dragged panels staying through the resize")
    title_bar_shown(s, s.screenshot("larger"), panels["設定"], "after a larger window")

    # a smaller window moves the dragged panels in only as far as their title bars need
    resize(s, 640, 360)
    _, _, w0, _ = panels["設定"]
    panels, _ = s.wait_layout(lambda p, _: p["設定"][:2] == (640 - w0, 360 - TITLE), "panel 0 moved in")
    shot = s.screenshot("smaller")
    title_bar_shown(s, shot, panels["設定"], "after a smaller window")
    title_bar_shown(s, shot, panels["出力設定"], "panel 3 after a smaller window")
    moved_in = panels["設定"][:2]
    resize(s, WIDTH, HEIGHT)
    s.wait_layout(lambda p, _: p["設定"][:2] == moved_in, "panel 0 staying where it was moved in")

    # panel 2 shown by its button, dragged past the left edge, hidden and shown again: inside
    _, widgets = s.layout()
    s.click(widgets["bt_open2"])
    panels, _ = s.wait_layout(lambda p, _: "プレビュー設定" in p, "panel 2 shown")
    title_bar_shown(s, s.screenshot("toggled-on"), panels["プレビュー設定"], "panel 2 shown by its button")
    x, y, w, h = panels["プレビュー設定"]
    # to the screen's left edge, far past the window's: X takes no pointer off the screen
    left = int(re.search(r"Position: (-?\d+),", s.xdotool("getwindowgeometry", s.window)).group(1))
    drag(s, (x + 30, y + 10), (2 - left, 200))
    panels, _ = s.wait_layout(lambda p, _: p["プレビュー設定"][0] == 0, "panel 2 at the left edge")
    _, widgets = s.layout()
    s.click(widgets["bt_open2"])
    s.wait_layout(lambda p, _: "プレビュー設定" not in p, "panel 2 hidden")
    s.click(widgets["bt_open2"])
    panels, _ = s.wait_layout(lambda p, _: "プレビュー設定" in p, "panel 2 shown again")
    title_bar_shown(s, s.screenshot("toggled-again"), panels["プレビュー設定"], "panel 2 shown again")
    s.click(widgets["bt_open2"])  # out of the way of the notice
    s.wait_layout(lambda p, _: "プレビュー設定" not in p, "panel 2 hidden again")

    # a model with three large textures: the window says it is loading while it does
    folder = os.path.join(s.tmp, "big")
    os.makedirs(folder)
    big_png(os.path.join(folder, "t0.png"), 4096)
    for i in (1, 2):
        shutil.copy(os.path.join(folder, "t0.png"), os.path.join(folder, f"t{i}.png"))
    with open(os.path.join(s.args.fixtures, "box.mqo"), encoding="ascii") as f:
        box = f.read()
    # after the box's own two materials, so its faces keep theirs
    blue = box.index("\n", box.index('"blue"')) + 1
    textured = "".join(f'\t"t{i}" col(1 1 1 1) dif(0.8) tex("t{i}.png")\n' for i in range(3))
    model = os.path.join(folder, "大きなテクスチャ.mqo")
    with open(model, "w", encoding="utf-8") as f:
        f.write(box[:blue].replace("Material 2 {", "Material 5 {") + textured + box[blue:])
    notice = lambda shot: shot.count(250, HEIGHT // 2 - 24, 550, HEIGHT // 2 + 24, is_white) > 40
    check(not notice(s.peek()), "no notice before the drop")
    s.run(s.args.xtool, "drop", s.window, "300", "300", model)
    shot = s.screenshot_when("loading", notice, seconds=20)
    check(notice(shot), "a screenshot during the load shows 「読み込み中…」 and the file's name")
    shown = lambda shot: shot.count(250, 150, 550, 480, is_model_red) > 20000 and not notice(shot)
    shot = s.screenshot_when("loaded", shown, seconds=60)
    check(shown(shot), "then the model is shown and the notice is gone")
    s.close_and_wait()


def w3(panels):
    return panels["出力設定"][2]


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
    parser.add_argument("scenario",
                        choices=["session", "dialog-failures", "shift-jis-dialogs", "panels-loading", "no-display"])
    parser.add_argument("--vantrel", required=True)
    parser.add_argument("--convert", required=True)
    parser.add_argument("--xtool", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()
    for tool in ("Xvfb", "xdotool", "import", "openbox", "xprop"):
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
    bin_folder = tempfile.mkdtemp(prefix="vantrel-fakebin-")
    # a stand-in xdg-open first on the PATH records what F1 asks it to open
    record = os.path.join(bin_folder, "xdg-open.args")
    launcher = os.path.join(bin_folder, "xdg-open")
    with open(launcher, "w") as f:
        f.write('#!/bin/sh\nfor a in "$@"; do printf \'%s\\n\' "$a"; done > "' + record + '"\n')
    os.chmod(launcher, 0o755)
    s = Session(args, path=bin_folder + os.pathsep + os.environ.get("PATH", ""))
    s.xdg_record = record
    try:
        if args.scenario == "session":
            scenario_session(s)
        elif args.scenario == "no-display":
            scenario_no_display(s)
        elif args.scenario == "shift-jis-dialogs":
            scenario_shift_jis_dialogs(s)
        elif args.scenario == "panels-loading":
            scenario_panels_loading(s)
        else:
            scenario_dialog_failures(s)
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
