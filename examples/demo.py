"""Serves examples/site with the extension and the stand-in daemon on loopback, makes a few requests, and
prints what the daemon received."""

import argparse
import contextlib
import dataclasses
import shutil
import signal
import sys
import time
from pathlib import Path
from typing import Callable

from harness import Site, wait_until

EXAMPLES = Path(__file__).parent
INI = {"orvane.codetracing.enable_request": 1, "orvane.lumo.plugin_dir": EXAMPLES.resolve() / "plugins"}
MODULES = ["pdo", "pdo_sqlite"]


@dataclasses.dataclass
class Step:
    title: str
    target: str
    # Given the started site, the arguments of the request.
    prepare: Callable = lambda site: {}


STEPS = [
    Step("A slow function", "/search.php?q=tea"),
    Step("A failing call, with its card number kept back, and a custom event", "/checkout.php?product=tea"),
    Step("A PHP warning", "/account.php"),
    Step("A request that asks for its code trace", "/basket.php?dump_data=1"),
    Step("An inspected request, with a plugin", "/checkout.php?product=coffee", lambda site: site.inspected),
    Step("An inspected request's SQL, with its bound values", "/stock.php?product=tea", lambda site: site.inspected),
    Step("A page that schedules two jobs", "/order.php"),
]


class Transcript:
    """The daemon's output, read as it grows."""

    def __init__(self, site):
        self.site, self.position = site, 0

    def unread(self):
        text = self.site.daemon.output.read_bytes()[self.position:]
        return text[:text.rfind(b"\n") + 1]

    def show(self):
        text = self.unread()
        self.position += len(text)
        for line in text.decode(errors="replace").replace(f"{self.site.root}/", "").splitlines():
            if not line.endswith((" request started", " request ended")):
                print(" ", line, flush=True)

    def show_request(self):
        """Requests that report nothing, as those that waited for the configuration, are passed over."""

        def ended():
            lines = self.unread().splitlines()
            return len(lines) > 1 and lines[-1].endswith(b" request ended") and not lines[-2].endswith(b" request started")

        wait_until(ended, "the request to reach the daemon")
        self.show()


def keep_running(site, transcript):
    print(f"\nThe site is at http://127.0.0.1:{site.server.port}/ and the daemon at {site.daemon.endpoint}.")
    print(f"To have a page inspected, add ?lumotok={site.token}")
    print(f"Changes to the rules in {site.daemon.config} apply at once. Ctrl-C ends it all.", flush=True)
    while True:
        transcript.show()
        time.sleep(0.1)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--keep", action="store_true", help="go on serving until interrupted")
    arguments = parser.parse_args()
    # The servers have process groups of their own, and must be ended by us.
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda *_: sys.exit())

    site = Site("builtin", INI, (EXAMPLES / "daemon.json").read_text(), MODULES, inspector=True)
    site.daemon.options.remove("--json")
    shutil.copytree(EXAMPLES / "site", site.root, dirs_exist_ok=True)
    with contextlib.suppress(KeyboardInterrupt), site:
        transcript = Transcript(site)
        for step in STEPS:
            print(f"\n{step.title}")
            request = step.prepare(site)
            request["headers"] = {"Host": f"127.0.0.1:{site.server.port}"} | request.get("headers", {})
            site.get(step.target, **request)
            transcript.show_request()
        if arguments.keep:
            keep_running(site, transcript)


if __name__ == "__main__":
    main()
