"""One PHP installation in a temporary folder: its php.ini, scripts, server and daemon."""

import itertools
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

from .daemon import Standin
from .process import BUILD, PHP, environment, wait_until
from .servers import SERVERS, TIMEOUT

_CONFIG_IDS = """<?php
$info = orvaneinfo(ORVANE_INFO_ARRAY);
echo $info['config_id'], ' ', $info['daemon_config_id'] ?? 0;
"""

# PHP itself is not built with the sanitizer, which therefore is surprised by a bailout on a fiber's stack.
_FIBER_NOTICE = re.compile(r".*ASan is ignoring requested __asan_handle_no_return.*\n.*\n.*")


class Site:
    """A context manager. Leaving it stops everything, and fails on a crash or a sanitizer report.

    `sapi` is a key of SERVERS, or None for only the command line. `config` is what the daemon pushes, in force
    from the first visit. `modules` are PHP's shared extensions, by name or path. `options` go to the server.
    With `inspector`, a request is inspected when it brings `token`, as it does with the arguments `inspected`;
    plugins go under www/plugins.
    """

    def __init__(self, sapi="fpm", ini=None, config=None, modules=(), extension=True, daemon=True, inspector=False,
                 **options):
        self.directory = Path(tempfile.mkdtemp(prefix="orvane-"))
        self.root = self.directory / "www"
        self.root.mkdir()
        self.log_file = self.directory / "orvane.log"
        self.log_file.touch()
        # Workers may run as another user.
        self.directory.chmod(0o777)
        self.daemon = Standin(self.directory)
        self.server = sapi and SERVERS[sapi](self.directory, **options)
        self.ini = {
            "extension_dir": PHP / "usr/lib/php/20250925", "display_errors": 1, "html_errors": 0, "log_errors": 0,
            "opcache.enable": 0, "opcache.file_update_protection": 0, "sys_temp_dir": self.directory,
            "orvane.daemon_uri": self.daemon.endpoint, "orvane.cache_dir": self.directory,
            "orvane.log_file": self.log_file,
        } | (ini or {})
        self._loads = [f"extension={module}" for module in modules]
        # Another build of the extension may be named by its path, to hold two builds side by side.
        self._loads += [f"zend_extension={BUILD / 'orvane.so' if extension is True else extension}"] if extension else []
        if inspector:
            self.token = self.daemon.use_key()
            self.inspected = {"headers": {"Lumotok": self.token}}
            config = {"monitor": {"rules": []}} if config is None else config
            (self.root / "plugins").mkdir()
            self.ini.setdefault("orvane.lumo.plugin_dir", self.root / "plugins")
        self._config, self._wants_daemon = config, daemon and extension
        self._scripts = itertools.count()

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *_):
        self.close()

    def start(self):
        lines = self._loads + [f'{name}="{value}"' for name, value in self.ini.items() if value is not None]
        (self.directory / "php.ini").write_text("\n".join(lines) + "\n")
        if self._config is not None:
            self.daemon.write_config(self._config)
        if self._wants_daemon:
            self.daemon.start()
        if self.server:
            self.server.start()
            if self._config is not None and self._wants_daemon:
                self.wait_for_config()

    def close(self):
        try:
            try:
                if self.server:
                    self.server.stop()
            finally:
                self.daemon.stop()
        finally:
            reports = "\n".join(path.read_text() for path in self.directory.glob("sanitizer.*"))
            shutil.rmtree(self.directory)
            assert not _FIBER_NOTICE.sub("", reports).strip(), reports

    def write(self, name, text):
        """Puts a file under the document root and returns its path."""
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return path

    def script(self, code):
        """Returns the URL path of a new script. The first line of `code` is line 1."""
        return "/" + self.write(f"page{next(self._scripts)}.php", "<?php " + code).name

    def get(self, target, **request):
        """The response. `request`: method, headers, body; under CGI and FPM also variables."""
        return self.server.request(target, **request)

    def visit(self, target, **request):
        """The response, with `report` set to what reached the daemon."""
        since = time.time_ns()
        response = self.get(target, **request)
        response.report = self.daemon.wait_for_report(since)
        return response

    def run(self, code, query="", **request):
        """Visits a new script."""
        return self.visit(self.script(code) + (query and "?" + query), **request)

    def inspect(self, code, query="", headers=None, **request):
        """Visits a new script with the token."""
        return self.run(code, query, headers=self.inspected["headers"] | (headers or {}), **request)

    def cli(self, code, *arguments, program="php"):
        """Runs a new script on the command line; the result has text for its stdout and stderr."""
        command = [PHP / "bin" / program, "-c", self.directory / "php.ini", *arguments, f"{self.root}{self.script(code)}"]
        result = subprocess.run(command, env=environment(self.directory), stdin=subprocess.DEVNULL, capture_output=True,
                                text=True, errors="replace", timeout=TIMEOUT)
        assert result.returncode >= 0, result
        return result

    def push(self, config):
        """Has the daemon push a new configuration, and waits until PHP holds it."""
        before = self._config_ids()[1]
        self.daemon.write_config(config)
        self.wait_for_config(replacing=before)

    def wait_for_config(self, replacing="0"):
        def applied():
            held, pushed = self._config_ids()
            return held == pushed != replacing

        wait_until(applied, "the configuration to reach PHP")

    def _config_ids(self):
        # An OPTIONS request is not traced, so the features notice nothing of this.
        if not (self.root / "config-ids.php").exists():
            self.write("config-ids.php", _CONFIG_IDS)
        return self.get("/config-ids.php", method="OPTIONS").text.split()[-2:]

    def log(self, *levels):
        """The extension's messages so far, or those of some levels, such as "WARNING"."""
        lines = re.findall(r"^\S+ \[\d+\] (\w+) \S+ (.*)$", self.log_file.read_text(errors="replace"), re.MULTILINE)
        return [message for level, message in lines if not levels or level in levels]
