"""The link to the daemon, through real PHP processes."""

import collections
import concurrent.futures
import json
import os
import random
import re
import socket
import threading
import time

import pytest
from harness import BUILD, wait_until
from harness.rules import monitoring, rule

LIFE = ["PhpService/RequestStart", "PhpService/RequestEnd"]
CONFIG_ID = "usleep($_GET['wait'] ?? 0); echo getmypid(), ' ', orvaneinfo(ORVANE_INFO_ARRAY | ORVANE_INFO_NO_PING)['config_id'];"


def concurrently(count, threads, work):
    with concurrent.futures.ThreadPoolExecutor(threads) as pool:
        return list(pool.map(lambda _: work(), range(count)))


def config_ids(site, workers):
    """By worker."""
    script = site.script(CONFIG_ID) + "?wait=50000"
    return dict(page.text.split() for page in concurrently(workers, workers, lambda: site.get(script)))


def test_every_request_arrives_as_one_ordered_pair(start):
    site = start(workers=8)
    request = site.server.encode(site.script("echo 'ok';"))
    concurrently(8, 8, lambda: [site.server.exchange(request) and None for _ in range(2500)])
    site.server.stop()
    wait_until(lambda: sum(r.ended for r in site.daemon.reports().values()) == 20000, "20,000 requests")
    assert collections.Counter(tuple(r.methods) for r in site.daemon.reports().values()) == {tuple(LIFE): 20000}


@pytest.mark.parametrize("sapi", ["fpm", "apache"])
def test_recycled_workers_deliver_their_last_request(start, sapi):
    site = start(sapi, max_requests=1)
    pages = [site.run("echo getmypid();") for _ in range(2)]
    assert [page.report.methods for page in pages] == [LIFE] * 2 and pages[0].text != pages[1].text


@pytest.mark.parametrize("method", ["HEAD", "OPTIONS"])
def test_untraced_requests_are_still_announced(start, method):
    site = start(ini={"orvane.log_verbosity_level": 3})
    assert site.run("echo 1;", method=method).report.methods == LIFE
    assert f"Tracing disabled for request method {method}" in site.log()


def test_configuration_reaches_every_worker_and_outlives_the_daemon(start):
    site = start(workers=4, config={"a": {"b": 1}}, user="nobody" if os.geteuid() == 0 else None)
    first = set(config_ids(site, 4).values())
    site.push({"a": {"b": 2}})
    wait_until(lambda: len(ids := config_ids(site, 4)) == 4 and first.isdisjoint(ids.values()), "every worker")
    (second,) = set(config_ids(site, 4).values())

    site.daemon.stop()
    site.server.stop()
    site.server.start()
    assert set(config_ids(site, 4).values()) == {second}
    assert "CONF cache disabled" not in site.log()


def planted(cache, mode=0o600, link=False):
    """A file that is whole but not ours to trust; where it links to stays untouched."""
    target = cache.with_name("planted")
    target.write_bytes(b"ORVANE\1\0")
    target.chmod(mode)
    return cache.symlink_to(target) if link else target.rename(cache)


# Each with why the cache refuses it, if it does so on purpose.
BROKEN_CACHES = {
    "empty": (lambda cache: cache.write_bytes(b""), None),
    "short": (lambda cache: cache.write_bytes(b"ORV"), None),
    "garbage": (lambda cache: cache.write_bytes(b"garbage" * 9), None),
    "counts": (lambda cache: cache.write_bytes(b"ORVANE\1\0\7\0\0\0\1"), None),
    "folder": (lambda cache: cache.mkdir(), None),
    "world-writable": (lambda cache: planted(cache, mode=0o666), "everyone may write to it"),
    "link": (lambda cache: planted(cache, link=True), "it is a symbolic link"),
}


@pytest.mark.parametrize("broken", BROKEN_CACHES)
def test_broken_cache_file_costs_only_the_cache(start, broken):
    plant, refusal = BROKEN_CACHES[broken]
    site = start()
    site.server.stop()
    cache = site.directory / ".orvane_config_cache"
    cache.unlink()
    plant(cache)
    site.server.start()
    site.push({"a": {"b": 1}})
    assert site.run("echo 'served';").text == "served"
    refused = [line for line in site.log("WARNING") if line.startswith("Refused")]
    assert refused == [f"Refused CONF cache file {cache}: {refusal}. The cache takes no link, no file that everyone "
                       "may write, and no file of a user other than ours, root or the directory's owner"] * bool(refusal)
    assert not refusal or cache.read_bytes() == b"ORVANE\1\0"


@pytest.mark.parametrize("sapi", ["cgi", "fpm"])
def test_a_damaged_cache_file_costs_at_most_the_first_request(start, sapi):
    """Cut short, as a full disk or a crash may leave it, or holding counts that no writer writes. Each damage is
    found at the start of a process: under FPM by the master, under CGI by the process of the request. FPM's
    workers, of another user, write through what they inherit."""
    user = {"user": "nobody"} if sapi == "fpm" and os.geteuid() == 0 else {}
    site = start(sapi, config=monitoring(rule("custom", "Custom Event")), **user)
    cache = site.directory / ".orvane_config_cache"
    whole = cache.read_bytes()
    first_values = 28 + int.from_bytes(whole[20:28], "little")
    count = lambda number: number.to_bytes(8, "little")
    patches = {12: count(1001), first_values: count(10001)}
    damages = [whole[:length] for length in range(len(whole))]
    damages += [whole[:at] + patch + whole[at + len(patch) :] for at, patch in patches.items()]
    page = site.script("echo monitor_custom_event('cut', 'short', [], 1);")
    for damaged in damages:
        site.server.stop()
        cache.write_bytes(damaged)
        site.server.start()
        site.get(page)
        wait_until(lambda: cache.read_bytes() == whole, f"the file {damaged!r} to be whole again")
        events = site.visit(page).report.messages("MonitorService/Notify")
        assert [event["rule_name"] for event in events] == ["Custom Event"], damaged
    # A bare header, or a part of the id, is no id at all; every other damage is reported once.
    warnings = site.log("WARNING")
    reports = [warnings.count(f"CONF cache file {cache} is {kind}; the next configuration will replace it")
               for kind in ("cut short", "damaged")]
    assert reports == [len(whole) - 4, len(patches)]
    assert "CONF cache disabled" not in site.log()


class Babbler:
    """Answers every connection with noise, in the daemon's place."""

    def __init__(self, endpoint):
        self.listener = socket.create_server(("127.0.0.1", int(endpoint.rsplit(":", 1)[1])))
        self.thread = threading.Thread(target=self.serve)
        self.thread.start()

    def serve(self):
        noise = random.Random(1)
        try:
            for _ in range(1000):
                with self.listener.accept()[0] as connection:
                    connection.send(noise.randbytes(500))
        except OSError:
            pass

    def close(self):
        self.listener.shutdown(socket.SHUT_RDWR)
        self.thread.join()
        self.listener.close()


@pytest.mark.parametrize("outage", ["killed", "frozen", "babbling"])
def test_pages_are_served_through_an_outage(start, outage):
    site = start()
    script = site.script("echo 'served';")
    site.visit(script)

    site.daemon.freeze() if outage == "frozen" else site.daemon.kill()
    babbler = Babbler(site.daemon.endpoint) if outage == "babbling" else None
    try:
        assert {site.get(script).text for _ in range(2000)} == {"served"}
        wait_until(lambda: "Lost connection to the Orvane daemon" in site.log("WARNING"), "the loss to be noticed")
    finally:
        if babbler:
            babbler.close()

    site.daemon.thaw() if outage == "frozen" else site.daemon.start()
    assert site.visit(script).report.methods == LIFE
    assert sum(line.startswith("Failed to connect to the Orvane daemon: ") for line in site.log()) <= 1


def unsent(message):
    """The line of a message that the queue had no room for, and the line of their number."""
    line = re.escape(f"Failed to send {message}: yent-rpc queue full")
    return line, line + r" \((\d+) more times\)"


# The kinds of loss that a stalled daemon causes: the line of the first loss, and the line of their number.
LOSSES = {
    "starts": unsent("RINIT to Orvane daemon"),
    "events": unsent("MON_CUSTOM_EVENT"),
    "orphans": (r"Received non-RINIT call \d+ with no existing local request token \d+; dropping the request",
                r"Received (\d+) more non-RINIT calls with no existing local request token; dropped them"),
    "expired": (r"RSHUTDOWN deadline reached; dropping PHP request with token \d+",
                r"RSHUTDOWN deadline reached; dropped (\d+) more PHP requests"),
    # Lost only at the brink: a request whose start was refused does not try them at each of its events.
    "details": unsent("RINIT DATA to Orvane daemon"),
}
MUST = ["starts", "events", "orphans", "expired"]


def losses(site):
    """By kind: how many lines tell of the first loss and how many give a number, and how many were lost."""
    found = {}
    for kind, (first, number) in LOSSES.items():
        lines = [line for line in site.log("WARNING") if re.fullmatch(first, line)]
        numbers = [int(m[1]) for line in site.log("WARNING") if (m := re.fullmatch(number, line))]
        found[kind] = (len(lines), len(numbers), len(lines) + sum(numbers))
    return found


@pytest.mark.parametrize("max_requests", [0, 7])
def test_a_stalled_daemon_logs_each_kind_of_loss_once_and_then_their_number(start, max_requests):
    """Requests of 150 events each, through 14 s of a frozen daemon, behind one that fills the queue: starts are
    refused until that one expires, events are shed, and then the requests let in expire in their turn. Every
    request is either delivered or told of in the log, also by a worker that ends while it still holds some."""
    site = start(config=monitoring(rule("custom", "Custom Event")), max_requests=max_requests)
    script = site.script("for ($i = 0; $i < 150; $i++) monitor_custom_event('flood', 'x'); echo 'served';")
    site.visit(script)
    site.daemon.freeze()
    since = time.time_ns()
    pages = [site.get(site.script("monitor_custom_event('', str_pad('', 32 << 20));" * 2 + "echo 'served';")).text]
    stall_ends = time.monotonic() + 14
    while time.monotonic() < stall_ends:
        pages.append(site.get(script).text)
        time.sleep(0.01)
    site.daemon.thaw()

    def delivered():
        return sum(r.start_ns >= since for r in site.daemon.reports().values() if r.methods[0] == LIFE[0])

    def all_told():
        pages.append(site.get(script).text)
        found = losses(site)
        return found["starts"][2] + found["expired"][2] + delivered() == len(pages) and found

    found = wait_until(all_told, "every lost request to be counted in the log")
    assert set(pages) == {"served"}
    # A request whose start was refused has its end dropped by the sender thread.
    assert found["orphans"][2] == found["starts"][2]
    if max_requests:
        # Each worker tells of its own losses.
        return
    assert {kind: (firsts, 1 <= numbers <= 3) for kind, (firsts, numbers, _) in found.items() if kind in MUST} == {
        kind: (1, True) for kind in MUST}
    assert found["details"][0] <= 1 and found["details"][1] <= 3 and found["details"][2] < 100


@pytest.mark.parametrize("outage", ["absent", "frozen"])
def test_a_process_exits_whatever_the_daemon_does(start, outage):
    site = start("cgi", daemon=outage != "absent")
    if outage == "frozen":
        site.daemon.freeze()
    script_ended = float(site.get(site.script("echo microtime(true);")).text)
    assert time.time() - script_ended < 2


def test_parent_and_child_both_work_after_a_fork(start):
    result = start(None).cli("""
        $before = orvaneinfo(ORVANE_INFO_PING);
        $child = pcntl_fork();
        for ($i = 0, $ok = 0; $i < 20; $i++) $ok += orvaneinfo(ORVANE_INFO_PING);
        if ($child === 0) exit($ok);
        pcntl_waitpid($child, $status);
        echo json_encode([$before, $ok, pcntl_wexitstatus($status), orvaneinfo(ORVANE_INFO_PING)]);""")
    assert json.loads(result.stdout) == [True, 20, 20, True]


BUILD_KEYS = ["version", "build_hash", "yentrpc_api", "daemon_uri", "zeromq_compiled", "zeromq_runtime",
              "protobuf_compiled"]


def info(site, flags, *arguments):
    printed, _, result = site.cli(f"$r = orvaneinfo({flags}); echo '|', json_encode($r);", *arguments).stdout.partition("|")
    return printed, json.loads(result)


def test_info_with_a_daemon(start):
    site = start()
    printed, result = info(site, 257)
    assert result is True and printed.startswith("orvaneinfo()\nOrvane version => 3.0.0\n")
    assert re.search(r"Config ID => not available for this SAPI\nDaemon connection => OK\n"
                     r"Round-trip time => \d+\.\d{3} (µs|ms|s)\nNegotiated API version => 20260313\n", printed)

    printed, result = info(site, "ORVANE_INFO_ARRAY")
    assert not printed and list(result) == BUILD_KEYS + [
        "daemon_connection", "daemon_rtt_ms", "negotiated_api_version", "daemon_uuid", "daemon_config_id"]
    assert list(info(site, "ORVANE_INFO_ARRAY | ORVANE_INFO_NO_PING")[1]) == BUILD_KEYS

    page = site.run("orvaneinfo();").text
    assert "<th>Daemon connection</th><th>OK</th>" in page and page.endswith("</div></body></html>")


@pytest.mark.parametrize("endpoint", [None, "nonsense", "tcp://127.0.0.1:notaport"])
def test_info_without_a_daemon(start, endpoint):
    site = start(None, {"orvane.daemon_uri": endpoint} if endpoint else {}, daemon=False)
    printed, result = info(site, "ORVANE_INFO_PRINT")
    assert result is False and "Daemon connection => FAIL\nDaemon error => failed to connect to daemon: " in printed
    assert info(site, "ORVANE_INFO_ARRAY")[1]["daemon_connection"] is False
    assert info(site, "ORVANE_INFO_NO_PING") == ("", True)


def test_info_fails_without_a_client(start):
    """Loaded as an ordinary module, the library never gets the engine's activation."""
    site = start(None, extension=False)
    printed, result = info(site, "ORVANE_INFO_PRINT", "-d", f"extension={BUILD}/orvane.so")
    assert result is False and "Daemon error => not initialized" in printed
