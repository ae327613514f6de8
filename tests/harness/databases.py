"""Database servers in temporary folders, reached only by their sockets. They take any user's password."""

import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
from pathlib import Path

from .process import Process, wait_until

# Neither server runs as root.
_USER = {"user": "nobody", "group": "nogroup", "extra_groups": []} if os.geteuid() == 0 else {}


class _Server:
    """A context manager. The data is thrown away, so nothing is spent on keeping it."""

    stop_signal = signal.SIGKILL

    def __enter__(self):
        self.directory = Path(tempfile.mkdtemp(prefix="orvane-db-"))
        self.process = None
        try:
            self.directory.chmod(0o777)
            log = self.directory / "log"
            with log.open("w") as output:
                options = {"cwd": self.directory, "stdout": output, "stderr": output, **_USER}
                self.process = Process(self.prepare(options), **options)
            wait_until(lambda: self.ready() or not self.process.running(), type(self).__name__, timeout=120)
            assert self.process.running(), log.read_text()
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        try:
            if self.process:
                self.process.stop(self.stop_signal)
        finally:
            shutil.rmtree(self.directory)


class _Log:
    """What a server logs of the statements that it received, from the start or from a mark."""

    def mark(self):
        return self.log_path.stat().st_size

    def received(self, since=0):
        with self.log_path.open("rb") as log:
            log.seek(since)
            text = log.read().decode(errors="backslashreplace")
        entries = []
        # The last line is whole only with its newline.
        for line in text.removesuffix("\n").split("\n"):
            if entry := self._ENTRY.match(line):
                entries.append(list(entry.groups()))
            elif entries and (more := self.continued(line)) is not None:
                entries[-1][2] += "\n" + more
        return [tuple(entry) for entry in entries]


class MariaDB(_Log, _Server):
    """Has the database "shop" behind `socket`, and can store procedures. `received` gives each command of its general log as
    (connection, command, argument): ("7", "Execute", "SELECT 1, 'x'")."""

    _ENTRY = re.compile(r"^(?:\d{6} [ \d]\d:\d\d:\d\d|)\t\s*(\d+) ([A-Z][a-z]*(?: [A-Za-z]+)?)\t(.*)$")

    @property
    def log_path(self):
        return self.directory / "general.log"

    @staticmethod
    def continued(line):
        return line

    def prepare(self, options):
        self.socket = self.directory / "socket"
        subprocess.run(["mkdir", "-p", "data/shop"], check=True, **options)
        # Of the system's tables, only the one that stored procedures need.
        with open("/usr/share/mysql/mysql_system_tables.sql") as tables:
            procedures = next(line for line in tables if line.startswith("CREATE TABLE IF NOT EXISTS proc "))
        (self.directory / "init.sql").write_text("CREATE DATABASE IF NOT EXISTS mysql;\nUSE mysql;\n" + procedures)
        return ["/usr/sbin/mariadbd", "--no-defaults", f"--datadir={self.directory}/data", f"--socket={self.socket}",
                f"--init-file={self.directory}/init.sql",
                f"--tmpdir={self.directory}", "--skip-networking", "--skip-grant-tables", "--innodb-use-native-aio=0",
                "--innodb-buffer-pool-size=16M", "--innodb-log-file-size=4M", "--innodb-flush-method=nosync",
                "--innodb-flush-log-at-trx-commit=0", "--innodb-stats-persistent=0",
                "--general-log=1", f"--general-log-file={self.directory}/general.log"]

    def ready(self):
        with socket.socket(socket.AF_UNIX) as probe:
            # It listens long before it answers.
            probe.settimeout(120)
            try:
                probe.connect(str(self.socket))
                return bool(probe.recv(1))
            except OSError:
                return False


class PostgreSQL(_Log, _Server):
    """Has the database "postgres" and the user "app", with `directory` for its host. `received` gives each
    message of its log as (backend, level, text): ("81", "LOG", "statement: SELECT 1"), ("81", "DETAIL",
    "parameters: $1 = '1'"), ("81", "ERROR", "..."), ("81", "STATEMENT", "...")."""

    _ENTRY = re.compile(r"^(\d+) ([A-Z]+):  (.*)$")

    # Killed outright, it would leave its shared memory behind.
    stop_signal = signal.SIGQUIT

    @property
    def log_path(self):
        return self.directory / "log"

    @staticmethod
    def continued(line):
        return line[1:] if line.startswith("\t") else None

    def prepare(self, options):
        programs = max(Path("/usr/lib/postgresql").glob("*/bin"), key=lambda path: float(path.parent.name))
        subprocess.run([programs / "initdb", "--no-sync", "--no-locale", "--encoding=UTF8", "--auth=trust",
                        "--username=app", "data"], check=True, **options)
        return [programs / "postgres", "-D", "data", "-F", "-h", "", "-k", self.directory, "-c", "shared_buffers=8MB",
                "-c", "log_statement=all", "-c", "log_min_messages=warning", "-c", "log_line_prefix=%p "]

    def ready(self):
        status = self.directory / "data/postmaster.pid"
        return status.exists() and "\nready" in status.read_text()
