"""Where things are, and child processes that are always ended."""

import contextlib
import functools
import itertools
import os
import random
import signal
import socket
import subprocess
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
BUILD = ROOT / os.environ.get("ORVANE_BUILD", "build")
PHP = (ROOT / ".deps/php").resolve()
SANITIZED = "ORVANE_SANITIZE:STRING=address" in (BUILD / "CMakeCache.txt").read_text()


def wait_until(condition, what, timeout=30):
    """Returns the first true result of `condition`."""
    deadline = time.monotonic() + timeout
    pause = 0.001
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"waited {timeout} s for {what}")
        time.sleep(pause)
        pause = min(pause * 1.5, 0.05)
    return result


def _own_ports():
    """Below the range that the kernel hands to outgoing connections. Tests that run side by side each have a
    share, because a port stays unbound for a while after it was chosen."""
    worker = int(os.environ.get("PYTEST_XDIST_WORKER", "gw0").removeprefix("gw"))
    ports = range(11000 + worker, 32000, int(os.environ.get("PYTEST_XDIST_WORKER_COUNT", 1)))
    return itertools.cycle(random.SystemRandom().sample(ports, len(ports)))


_PORTS = _own_ports()


def free_port():
    for port in _PORTS:
        with socket.socket() as probe, contextlib.suppress(OSError):
            probe.bind(("127.0.0.1", port))
            return port


def is_listening(port):
    with socket.socket() as probe:
        return probe.connect_ex(("127.0.0.1", port)) == 0


@functools.cache
def _sanitizer_runtime():
    runtime = [subprocess.check_output(["g++", f"-print-file-name={name}"], text=True).strip()
               for name in ("libasan.so", "libstdc++.so")]
    return " ".join([f"{BUILD}/libshallow_dlopen.so", *runtime])


def environment(directory, php=True):
    """For a child process; its sanitizer reports go to files in `directory`."""
    log = f"log_path={directory}/sanitizer"
    variables = {"PATH": os.environ["PATH"], "PHP_INI_SCAN_DIR": "", "ASAN_OPTIONS": log,
                 "UBSAN_OPTIONS": f"{log}:print_stacktrace=1"}
    if SANITIZED and php:
        # PHP's tracked allocator is malloc with the memory limit in force. PHP leaks by design at a fatal error.
        variables |= {"LD_PRELOAD": _sanitizer_runtime(), "USE_ZEND_ALLOC": "0", "USE_TRACKED_ALLOC": "1",
                      "ASAN_OPTIONS": f"{log}:detect_leaks=0:verify_asan_link_order=0"}
    return variables


class Process:
    """A child in a process group of its own."""

    def __init__(self, command, **options):
        self.popen = subprocess.Popen([str(word) for word in command], stdin=subprocess.DEVNULL,
                                      start_new_session=True, **options)
        self.pid = self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def send(self, number):
        self.popen.send_signal(number)

    def children(self):
        return [int(pid) for pid in Path(f"/proc/{self.pid}/task/{self.pid}/children").read_text().split()]

    def stop(self, number=signal.SIGTERM, timeout=20):
        """Returns the exit status; the whole group is killed if the signal is not enough."""
        # Not afterwards: it could cancel the stop that the leak checker waits for as the process exits.
        if number != signal.SIGKILL:
            self.send(signal.SIGCONT)
        self.send(number)
        try:
            return self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            os.killpg(self.pid, signal.SIGKILL)
            self.popen.wait()
            raise
