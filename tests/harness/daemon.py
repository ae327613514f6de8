"""The stand-in daemon, and what reached it."""

import base64
import json
import signal
import subprocess

from .process import BUILD, Process, environment, free_port, wait_until


def plain(value):
    """A YVal or a YentArray as a Python value. Arrays become dicts, objects ("json", TEXT), and a value that
    has no representation is Ellipsis."""
    if "elements" in value:
        return {_text(element.get("name", element.get("index", position))): plain(element["value"])
                for position, element in enumerate(value["elements"])}
    if not value:
        return ...
    (kind, content), = value.items()
    if kind == "array_value":
        return plain({"elements": []} | content)
    return {"null_value": None, "json_value": ("json", content)}.get(kind, _text(content))


def _text(field):
    return base64.b64decode(field["base64"]) if isinstance(field, dict) else field


class Report:
    """What the daemon received under one request id."""

    def __init__(self):
        self.lines = []

    @property
    def ended(self):
        return any(line.get("method", "").endswith("/RequestEnd") for line in self.lines[-2:])

    @property
    def start_ns(self):
        stamp = self.lines[0]["message"]["timestamp"]
        return stamp["seconds"] * 10**9 + stamp["nanos"]

    @property
    def methods(self):
        """In order of arrival, as "PhpService/Notify"."""
        return [line["method"].rsplit(".", 1)[1] for line in self.lines if "method" in line]

    def messages(self, method):
        return [line["message"] for line in self.lines if line.get("method", "").endswith(method)]

    def all(self, field):
        """That field of every message that has it."""
        return [line["message"][field] for line in self.lines if field in line.get("message", ())]

    def one(self, field):
        (only,) = self.all(field)
        return only

    @property
    def trace(self):
        """The records of the code trace, or None if none came. Fails on one that the daemon found invalid."""
        assert not [line for line in self.lines if "trace_error" in line], self.lines
        return next((line["trace"] for line in self.lines if "trace" in line), None)


class Standin:
    def __init__(self, directory):
        self.directory = directory
        self.endpoint = f"tcp://127.0.0.1:{free_port()}"
        self.config = directory / "daemon.json"
        self.output = directory / "daemon.out"
        self.options = ["--json"]
        self.process = None
        self._reports = {}
        self._read = 0
        self.write_config({})
        self.output.touch()

    def write_config(self, config):
        draft = self.config.with_suffix(".new")
        draft.write_text(config if isinstance(config, str) else json.dumps(config))
        draft.replace(self.config)

    def use_key(self):
        """Before the start: has the daemon push an inspector key. Returns a token signed with it."""
        key = ["--key", self.directory / "daemon.key"]
        self.options += key
        return subprocess.check_output([BUILD / "orvane-standin", "token", *key], text=True).strip()

    def start(self):
        errors = self.directory / "daemon.err"
        command = [BUILD / "orvane-standin", "serve", "--listen", self.endpoint, "--config", self.config, *self.options]
        with self.output.open("a") as output, errors.open("w") as error_output:
            self.process = Process(command, env=environment(self.directory, php=False), stdout=output,
                                   stderr=error_output)
        wait_until(lambda: "listening on" in errors.read_text() or not self.process.running(), "the daemon")
        assert self.process.running(), errors.read_text()

    def stop(self):
        process, self.process = self.process, None
        assert process is None or process.stop() == 0, (self.directory / "daemon.err").read_text()

    def kill(self):
        process, self.process = self.process, None
        process.stop(signal.SIGKILL)
        # It may have died in the middle of a line.
        written = self.output.read_bytes()
        with self.output.open("r+b") as output:
            output.truncate(written.rfind(b"\n") + 1)

    def freeze(self):
        self.process.send(signal.SIGSTOP)

    def thaw(self):
        self.process.send(signal.SIGCONT)

    def reports(self):
        """Everything so far, by request id."""
        with self.output.open("rb") as output:
            output.seek(self._read)
            text = output.read()
        text = text[:text.rfind(b"\n") + 1]
        self._read += len(text)
        for line in map(json.loads, text.splitlines()):
            self._reports.setdefault(line["request_id"], Report()).lines.append(line)
        return self._reports

    def wait_for_report(self, since_ns, timeout=30):
        """The first request that started after that time, once it has ended."""

        def ended():
            started = (r for r in self.reports().values() if r.methods[0] == "PhpService/RequestStart")
            return next((r for r in started if r.start_ns >= since_ns and r.ended), None)

        return wait_until(ended, "the request to reach the daemon", timeout)
