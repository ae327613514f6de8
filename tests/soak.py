"""Every feature at once, under load, while everything around PHP is disturbed.

Two servers share one daemon and one configuration cache. The workers of the first live through the whole run,
and must not grow; those of the second are recycled and killed, and it is reloaded. No response may differ from
that of PHP without the extension, and nothing may crash.
"""

import argparse
import collections
import concurrent.futures
import contextlib
import http.client
import itertools
import os
import signal
import threading
import time
from pathlib import Path

from harness import SERVERS, Site, wait_until

CLIENTS = 6
WORKERS = 3
MODULES = ["pdo", "pdo_sqlite"]

PAGE = """<?php
use Orvane\\JobQueue\\{HTTPJob, JobQueue, Exception\\NetworkError, Exception\\InvalidArgument};

function lookup(PDO $db, string $name, #[SensitiveParameter] string $password) {
    $query = $db->prepare('SELECT length(:name)');
    $query->execute(['name' => $name]);
    return $query->fetchColumn();
}
function check(array $order) { return false; }
function steps() { yield 1; yield 2; }
function enqueue() {
    try {
        $queue = (new JobQueue)->getDefaultQueue();
        $queue->cancelJob($queue->scheduleJob((new HTTPJob('http://127.0.0.1/'))->addBodyParam('n', [1])));
    } catch (NetworkError | InvalidArgument) {
        // The daemon is away, or has forgotten the job.
    }
}

header('X-Soak: 1');
echo lookup(new PDO('sqlite::memory:'), 'name', 'secret'), ' ', implode(',', iterator_to_array(steps()));
(new Fiber(fn () => check(['items' => [1.5, "\\xff", new stdClass]])))->start();
try { throw new RuntimeException('caught'); } catch (RuntimeException $e) { echo ' ', $e->getMessage(); }
echo @$undefined;
if (extension_loaded('Orvane')) {
    monitor_custom_event('soak', 'event', $_GET);
    if (isset($_GET['job'])) enqueue();
}
if (isset($_GET['fatal'])) array_map(fn () => eval('function check() {}'), [1]);
"""

PLUGIN = """<?php
(new LumoPlugin('soak', true))->traceFunction('lookup', function ($context, &$storage) {
    $storage['calls'][] = $context['functionArgs'];
}, function ($context, &$storage) {
    $storage['results'][] = $context['returnValue'];
});
"""

# The query of each kind of request, and whether it is inspected.
MIX = [("", False)] * 5 + [("", True), ("job", False), ("job", True), ("fatal", False), ("fatal", True)]

# What shows in the daemon's output that a feature is at work; STARTUP begins a code trace.
SIGNS = ["function_error", "slow_function_exec", "php_error", "custom", "STARTUP", "functions", "storage",
         "sql_queries", "error_data", "job_scheduled"]


def configuration(generation):
    def rule(number, kind, name, **keys):
        condition = {"condition_id": 0, "severity": "warning", "mask": 32767}
        return {"rule_id": number, "rule_type": kind, "rule_name": name, "conditions": [condition]} | keys

    trace = [{"action_id": 0, "action_type": "codetrace"}]
    rules = [rule(1, "function-error", f"check {generation}", regex_match=f"check|f{generation}", actions=trace),
             rule(2, "function-slow-exec", "slow", regex_match="PDOStatement::execute"),
             rule(3, "php-error", "errors"), rule(4, "custom", "Custom Event")]
    return {"monitor": {"rules": rules}, "codetracing": {"functions": ["PDO.*", f"f{generation}"]}}


def footprint(pid):
    """Resident kibibytes and open files."""
    resident = int(Path(f"/proc/{pid}/statm").read_text().split()[1]) * os.sysconf("SC_PAGESIZE") // 1024
    return resident, len(os.listdir(f"/proc/{pid}/fd"))


class Soak:
    def __init__(self, sapi, stack):
        ini = {"opcache.enable": 1, "display_errors": 0, "orvane.log_verbosity_level": 1}
        bare = stack.enter_context(Site(sapi, ini, modules=MODULES, extension=False))
        bare.write("page.php", PAGE)
        self.expected = {query: bare.get(f"/page.php?{query}") for query, _ in MIX}

        self.site = Site(sapi, ini, configuration(0), MODULES, inspector=True, workers=WORKERS)
        self.site.ini["orvane.lumo.plugin_dir"] = self.site.write("plugins/soak/lumo.php", PLUGIN).parent
        self.site.write("page.php", PAGE)
        stack.enter_context(self.site)

        second = self.site.directory / "churned"
        second.mkdir()
        second.chmod(0o777)
        for name in ("www", "php.ini"):
            (second / name).symlink_to(self.site.directory / name)
        self.churned = SERVERS[sapi](second, workers=WORKERS, max_requests=500)
        stack.callback(self.churned.stop)
        self.churned.start()

        self.generation = 0
        self.tally = collections.Counter()
        self.lock = threading.Lock()

    def request(self, number):
        query, inspected = MIX[number % len(MIX)]
        server = self.churned if number % 3 == 0 else self.site.server
        try:
            response = server.request(f"/page.php?{query}", **(self.site.inspected if inspected else {}))
            assert response == self.expected[query], (query, inspected, response, self.expected[query])
            outcome = "served"
        except (ConnectionError, http.client.HTTPException):
            assert server is self.churned
            outcome = "cut off"
        with self.lock:
            self.tally[outcome] += 1

    def reconfigure(self):
        self.generation += 1
        self.site.daemon.write_config(configuration(self.generation))

    def freeze_daemon(self):
        self.site.daemon.freeze()
        time.sleep(1.5)
        self.site.daemon.thaw()

    def kill_daemon(self):
        self.site.daemon.kill()
        self.count_signs()
        time.sleep(0.5)
        self.site.daemon.start()

    def kill_worker(self):
        with contextlib.suppress(IndexError, ProcessLookupError):  # It was just being recycled.
            os.kill(self.churned.process.children()[0], signal.SIGKILL)

    def count_signs(self):
        """Also empties the output, which would grow to gigabytes."""
        output = self.site.daemon.output.read_bytes()
        self.site.daemon.output.write_bytes(b"")
        with self.lock:
            self.tally.update({sign: output.count(f'"{sign}"'.encode()) for sign in SIGNS})

    def stage(self, count):
        """That many requests, with each disturbance once among them."""
        numbers = itertools.count()
        disturbances = [self.reconfigure, self.freeze_daemon, self.kill_worker, self.kill_daemon, self.churned.reload]
        done = [0]

        def client():
            while (number := next(numbers)) < count:
                self.request(number)
                done[0] = number

        with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
            clients = [pool.submit(client) for _ in range(CLIENTS)]
            for turn, disturb in enumerate(disturbances, 1):
                due = count * turn // (len(disturbances) + 2)
                wait_until(lambda: done[0] >= due or any(c.done() for c in clients), "requests", 300)
                disturb()
            for each in clients:
                each.result()

    def footprints(self):
        """Of the long-lived workers, once each has made its connections again and has nothing left to send."""
        with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
            list(pool.map(lambda _: self.site.get("/page.php?job"), range(100)))
        time.sleep(3.5)
        return {pid: footprint(pid) for pid in self.site.server.process.children()}


def soak(sapi, requests, stages):
    """Returns the tally, and the long-lived workers' footprints after the first stage and after the last."""
    with contextlib.ExitStack() as stack:
        run = Soak(sapi, stack)
        run.stage(requests // stages)
        before = run.footprints()
        for _ in range(stages - 1):
            run.stage(requests // stages)
        after = run.footprints()
        run.count_signs()

        assert before.keys() == after.keys(), "a long-lived worker was replaced"
        assert all(run.tally[sign] for sign in SIGNS), run.tally
        # A kill or a reload can cut off the requests that are under way.
        assert run.tally["cut off"] <= 2 * stages * CLIENTS, run.tally
        assert not [line for line in run.site.log() if "Unexpected" in line or "call stack" in line]
        return run.tally, before, after


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("sapis", nargs="*", default=["fpm", "apache"])
    parser.add_argument("--requests", type=int, default=200000)
    arguments = parser.parse_args()

    grown = False
    for sapi in arguments.sapis:
        tally, before, after = soak(sapi, arguments.requests, stages=10)
        print(f"{sapi}: " + ", ".join(f"{count} {what}" for what, count in tally.items()))
        for pid, (memory, files) in before.items():
            print(f"  worker {pid}: {memory} -> {after[pid][0]} KiB ({after[pid][0] / memory - 1:+.1%}), "
                  f"{files} -> {after[pid][1]} open files", flush=True)
            grown |= after[pid][0] >= 1.02 * memory or after[pid][1] >= 1.02 * files
    raise SystemExit("A worker has grown by 2% or more." if grown else 0)


if __name__ == "__main__":
    main()
