"""PHP under each web SAPI, behind one interface."""

import dataclasses
import http.client
import os
import re
import signal
import socket
import struct
import subprocess

from .process import PHP, Process, environment, free_port, is_listening, wait_until

TIMEOUT = 60


@dataclasses.dataclass
class Response:
    status: int
    headers: list
    body: bytes

    @property
    def text(self):
        return self.body.decode(errors="replace")

    def header(self, name):
        return [value for key, value in self.headers if key.lower() == name.lower()]

    @classmethod
    def from_cgi(cls, output):
        head, separator, body = output.partition(b"\r\n\r\n")
        if not separator:
            raise ConnectionError(f"no response from PHP: {output!r}")
        # As a client reads them: the value without the white space around it.
        headers = [(name, value.strip(" \t")) for name, _, value in
                   (line.partition(":") for line in head.decode("latin-1").split("\r\n"))]
        status = next((int(value[:3]) for key, value in headers if key == "Status"), 200)
        return cls(status, [header for header in headers if header[0] != "Status"], body)


class Server:
    """Serves `directory`/www with `directory`/php.ini."""

    stop_signal = signal.SIGTERM

    def __init__(self, directory, workers=1, max_requests=0, env=None):
        self.env = env or {}
        self.directory, self.workers, self.max_requests = directory, workers, max_requests
        self.root, self.ini, self.log = directory / "www", directory / "php.ini", directory / "server.log"
        self.port = free_port()
        self.process = None

    def start(self):
        with self.log.open("a") as log:
            self.process = Process(self.command(), env=environment(self.directory) | self.env, stdout=log, stderr=log)
        wait_until(lambda: is_listening(self.port) or not self.process.running(), "PHP to listen")
        assert self.process.running(), self.log.read_text()

    def stop(self):
        """Fails if the server or one of its workers has crashed."""
        process, self.process = self.process, None
        if process:
            status = process.stop(self.stop_signal)
            log = self.log.read_text(errors="replace")
            crashes = re.findall(r".*(?:SIGSEGV|SIGABRT|SIGBUS|exit signal (?!Kill)|zend_mm_heap).*", log)
            assert status == 0 and not crashes, (status, crashes or log[-2000:])

    def connect(self):
        connection = socket.create_connection(("127.0.0.1", self.port), TIMEOUT)
        connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        return connection

    def cgi_variables(self, target, method, headers, body, variables):
        """`variables` add to, or with None remove from, what a web server would pass."""
        path, _, query = target.partition("?")
        result = {"GATEWAY_INTERFACE": "CGI/1.1", "SERVER_PROTOCOL": "HTTP/1.1", "REDIRECT_STATUS": "200",
                  "REQUEST_METHOD": method, "REQUEST_URI": target, "QUERY_STRING": query, "SCRIPT_NAME": path,
                  "SCRIPT_FILENAME": f"{self.root}{path}", "HTTP_HOST": "example.test", "SERVER_PORT": "80"}
        if body:
            result["CONTENT_LENGTH"] = str(len(body))
        for name, value in (headers or {}).items():
            name = name.upper().replace("-", "_")
            result[name if name == "CONTENT_TYPE" else f"HTTP_{name}"] = value
        return {name: value for name, value in (result | (variables or {})).items() if value is not None}


class HttpServer(Server):
    def request(self, target, method="GET", headers=None, body=b""):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, TIMEOUT)
        try:
            connection.request(method, target, body or None, {"Host": "example.test"} | (headers or {}))
            reply = connection.getresponse()
            # Those two are the web server's own, and vary.
            page_headers = [header for header in reply.getheaders() if header[0] not in ("Date", "Connection")]
            return Response(reply.status, page_headers, reply.read())
        finally:
            connection.close()


class Builtin(HttpServer):
    stop_signal = signal.SIGINT

    def command(self):
        return [PHP / "bin/php", "-c", self.ini, "-S", f"127.0.0.1:{self.port}", "-t", self.root]


class Apache(HttpServer):
    def command(self):
        modules = PHP / "usr/lib/apache2/modules"
        config = self.directory / "apache.conf"
        config.write_text(f"""
            LoadModule mpm_prefork_module {modules}/mod_mpm_prefork.so
            LoadModule authz_core_module {modules}/mod_authz_core.so
            LoadModule php_module {modules}/libphp8.5.so
            ServerName localhost
            Listen 127.0.0.1:{self.port}
            {"User nobody" if os.geteuid() == 0 else ""}
            {"Group nogroup" if os.geteuid() == 0 else ""}
            PidFile {self.directory}/apache.pid
            ErrorLog {self.log}
            StartServers {self.workers}
            MinSpareServers {self.workers}
            MaxRequestWorkers {self.workers}
            MaxConnectionsPerChild {self.max_requests}
            DocumentRoot {self.root}
            PHPIniDir {self.directory}
            SetHandler application/x-httpd-php
            """)
        return [PHP / "bin/apache2", "-d", self.directory, "-f", config, "-DFOREGROUND"]

    def reload(self):
        starts = self._starts()
        self.process.send(signal.SIGUSR1)
        wait_until(lambda: self._starts() > starts, "Apache to restart")

    def start(self):
        starts = self._starts()
        super().start()
        wait_until(lambda: self._starts() > starts or not self.process.running(), "Apache to start")

    def _starts(self):
        return self.log.read_text().count("resuming normal operations") if self.log.exists() else 0


class Fpm(Server):
    stop_signal = signal.SIGQUIT
    BEGIN_REQUEST, END_REQUEST, PARAMS, STDIN, STDOUT = 1, 3, 4, 5, 6

    def __init__(self, directory, user=None, **options):
        super().__init__(directory, **options)
        self.user = user

    def command(self):
        config = self.directory / "fpm.conf"
        config.write_text(f"""[global]
error_log = {self.log}
process_control_timeout = 10
[www]
listen = 127.0.0.1:{self.port}
{f"user = {self.user}" if self.user else ""}
pm = static
pm.max_children = {self.workers}
pm.max_requests = {self.max_requests}
catch_workers_output = yes
""")
        return [PHP / "bin/php-fpm", "-c", self.ini, "-y", config, "--nodaemonize", "--allow-to-run-as-root"]

    def start(self):
        starts = self._starts()
        super().start()
        wait_until(lambda: self._starts() > starts, "FPM to start")

    def reload(self):
        starts = self._starts()
        self.process.send(signal.SIGUSR2)
        wait_until(lambda: self._starts() > starts, "FPM to reload")

    def _starts(self):
        return self.log.read_text().count("ready to handle connections") if self.log.exists() else 0

    def request(self, target, method="GET", headers=None, body=b"", variables=None):
        return self.decode(self.exchange(self.encode(target, method, headers, body, variables)))

    def encode(self, target, method="GET", headers=None, body=b"", variables=None):
        """The bytes of a FastCGI request."""

        def records(kind, chunks):
            return b"".join(struct.pack(">BBHHBx", 1, kind, 1, len(chunk), 0) + chunk for chunk in chunks)

        def pair(*texts):
            fields = [text.encode("latin-1") for text in texts]
            return b"".join(struct.pack(">I", len(field) | 1 << 31) for field in fields) + b"".join(fields)

        params = [pair(*item) for item in self.cgi_variables(target, method, headers, body, variables).items()]
        if sum(map(len, params)) < 32768:
            params = [b"".join(params)]
        stdin = [body[start:start + 32768] for start in range(0, len(body), 32768)]
        return (records(self.BEGIN_REQUEST, [struct.pack(">HB5x", 1, 0)]) + records(self.PARAMS, params + [b""]) +
                records(self.STDIN, stdin + [b""]))

    def exchange(self, request):
        with self.connect() as connection:
            connection.sendall(request)
            return b"".join(iter(lambda: connection.recv(1 << 17), b""))

    def decode(self, reply):
        output, position = [], 0
        while position < len(reply):
            _, kind, _, length, padding = struct.unpack_from(">BBHHB", reply, position)
            if kind == self.STDOUT:
                output.append(reply[position + 8:position + 8 + length])
            position += 8 + length + padding
        return Response.from_cgi(b"".join(output))


class FastCgi(Fpm):
    """php-cgi as a server."""

    stop_signal = signal.SIGTERM
    start = Server.start

    def command(self):
        return [PHP / "bin/php-cgi", "-c", self.ini, "-b", f"127.0.0.1:{self.port}"]


class Cgi(Server):
    """One process for each request."""

    def start(self):
        pass

    def request(self, target, method="GET", headers=None, body=b"", variables=None):
        variables = environment(self.directory) | self.cgi_variables(target, method, headers, body, variables)
        result = subprocess.run([PHP / "bin/php-cgi", "-c", self.ini], env=variables, input=body,
                                capture_output=True, timeout=TIMEOUT)
        assert result.returncode in (0, 255), result
        return Response.from_cgi(result.stdout)


SERVERS = {"builtin": Builtin, "cgi": Cgi, "fastcgi": FastCgi, "fpm": Fpm, "apache": Apache}
