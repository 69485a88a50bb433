#!/usr/bin/env python3
"""Scrolls a page written by `bench_feed --html` in headless Chromium and reports its frames.

The page scrolls itself a step every animation frame, down through its rows and back, and
posts the gaps between its frames to the server here when it is done. Chromium runs headless
with a new empty profile, off the network but for this loopback server, with the frame rate
not held to a display's refresh, so that a frame comes as soon as the last one is done. While
it runs, the memory of all its processes is read from /proc every 50 ms.

Prints one line: "chromium: frames=N p50_ms=X p99_ms=Y peak_rss_mb=Z peak_pss_mb=W", or a
line starting with "chromium failed:".

Usage: chromium_frames.py PAGE_DIR [CHROMIUM=chromium] [TIMEOUT_S=900]
"""

import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time


def percentile(values, p):
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(p * (len(ordered) - 1) + 0.5))]


def descendants(root):
    """The pids of `root` and of every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", "rb") as f:
                fields = f.read().rsplit(b")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except (OSError, IndexError, ValueError):
            pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def memory_kb(pid):
    """VmRSS and Pss of one process, in KiB (0 when it has gone)."""
    rss = pss = 0
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    rss = int(line.split()[1])
        with open(f"/proc/{pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    pss = int(line.split()[1])
    except (OSError, ValueError):
        pass
    return rss, pss


def main():
    if len(sys.argv) < 2:
        print("chromium failed: no page folder given")
        return 1
    page = os.path.abspath(sys.argv[1])
    chromium = sys.argv[2] if len(sys.argv) > 2 else "chromium"
    timeout = float(sys.argv[3]) if len(sys.argv) > 3 else 900.0
    result = {}
    done = threading.Event()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=page, **kwargs)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(min(length, 64 * 1024 * 1024))
            self.send_response(204)
            self.end_headers()
            if self.path == "/result":
                try:
                    result.update(json.loads(body))
                except ValueError:
                    pass
                done.set()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html"

    profile = tempfile.mkdtemp(prefix="vopramo-chromium-")
    args = [
        chromium,
        "--headless",
        "--disable-gpu",
        "--disable-quic",
        "--no-first-run",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        f"--user-data-dir={profile}",
        "--window-size=720,1280",
        # Frames as fast as they can be made, as the client's bench makes them.
        "--disable-gpu-vsync",
        "--disable-frame-rate-limit",
    ]
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to start as root.
        args.append("--no-sandbox")
    args.append(url)
    try:
        browser = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
    except OSError as e:
        print(f"chromium failed: cannot start {chromium}: {e}")
        shutil.rmtree(profile, ignore_errors=True)
        return 1

    peak_rss = peak_pss = 0
    started = time.monotonic()
    while not done.is_set() and time.monotonic() - started < timeout:
        if browser.poll() is not None:
            break
        rss = pss = 0
        for pid in descendants(browser.pid):
            r, p = memory_kb(pid)
            rss += r
            pss += p
        peak_rss = max(peak_rss, rss)
        peak_pss = max(peak_pss, pss)
        done.wait(0.05)

    try:
        os.killpg(browser.pid, signal.SIGTERM)
        browser.wait(timeout=10)
    except (OSError, subprocess.TimeoutExpired):
        try:
            os.killpg(browser.pid, signal.SIGKILL)
        except OSError:
            pass
    server.shutdown()
    shutil.rmtree(profile, ignore_errors=True)

    gaps = result.get("gaps") or []
    if not gaps:
        print("chromium failed: the page reported no frames "
              f"(exit {browser.returncode}, {time.monotonic() - started:.0f} s)")
        return 1
    print(f"chromium: frames={len(gaps)} p50_ms={percentile(gaps, 0.5):.3f} "
          f"p99_ms={percentile(gaps, 0.99):.3f} peak_rss_mb={peak_rss / 1024:.1f} "
          f"peak_pss_mb={peak_pss / 1024:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
