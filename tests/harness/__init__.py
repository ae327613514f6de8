"""Runs real PHP with the extension and the stand-in daemon, on loopback. Shared by the tests, the benchmark
and the demo; it needs only Python's standard library."""

from .daemon import Report, Standin, plain
from .process import BUILD, ROOT, SANITIZED, Process, free_port, wait_until
from .servers import SERVERS, Response
from .site import Site

__all__ = [
    "BUILD", "ROOT", "SANITIZED", "SERVERS", "Process", "Report", "Response", "Site", "Standin", "free_port", "plain",
    "wait_until",
]
