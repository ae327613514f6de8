"""What an event brings with it: the request and response details, and PHP's values."""

import concurrent.futures
import socket
import time

import pytest
from harness import Site, plain, wait_until
from harness.rules import monitoring, rule

RULES = monitoring(rule("custom", "Custom Event"), rule("function-error", match="fail|password_verify"),
                   rule("function-slow-exec", match="throwing"))
FIRE = "monitor_custom_event('t', 'x');"
OPAQUE = ("json", "{}")


@pytest.fixture(scope="module")
def site():
    with Site(config=RULES) as shared:
        yield shared


def test_url(site):
    script = site.script(FIRE)
    for variables, origin in [
        ({}, "http://example.test:80"),
        ({"HTTPS": "on", "SERVER_PORT": "8443"}, "https://example.test:8443"),
        ({"HTTPS": "", "SERVER_PORT": None}, "https://example.test:443"),
        ({"HTTPS": "OFFline", "SERVER_PORT": None}, "http://example.test:80"),
        ({"HTTP_HOST": "example.test:81"}, "http://example.test:81"),
        ({"HTTP_HOST": None}, "http://:80"),
    ]:
        request = site.visit(f"{script}?a=1", variables=variables).report.one("rinit_data")["request"]
        assert request == {"method": "GET", "url": f"{origin}{script}?a=1"}


def test_details(site):
    page = site.run("$_SERVER['HTTP_HOST'] = $_COOKIE['c'] = 'changed'; ini_set('memory_limit', '64M');"
                    f"http_response_code(201); echo getmypid(); {FIRE} {FIRE}",
                    "g=1", headers={"traceparent": "00-any", "Cookie": "c=2"})
    details, end = page.report.one("rinit_data"), page.report.one("rshutdown_data")
    assert (details["info"]["pid"], details["info"]["node_name"]) == (int(page.text), socket.gethostname())
    assert details["request"]["traceparent"] == "00-any"
    sent = plain(details["super_globals"])
    assert list(sent) == ["_COOKIE", "_REQUEST", "_SERVER"] and sent["_REQUEST"]["g"] == "1"
    assert sent["_COOKIE"] == {"c": "2"} and sent["_SERVER"]["HTTP_HOST"] == "example.test"
    assert end["response"] == {"status": 201} and 0 < end["memory"]["usage"] <= end["memory"]["peak"]
    assert end["memory"]["limit"] == 64 << 20


def test_settings_shape_the_details(start):
    ini = {"orvane.node_name": "web7", "orvane.monitor.report_super_globals": "pG?fe", "memory_limit": -1}
    page = start(ini=ini, config=RULES).run(
        FIRE, "g=1", method="POST", body=b"p[]=2", headers={"Content-Type": "application/x-www-form-urlencoded"})
    details = page.report.one("rinit_data")
    sent = plain(details["super_globals"])
    assert list(sent) == ["_ENV", "_FILES", "_GET", "_POST"] and sent["_POST"] == {"p": {0: "2"}}
    assert details["info"]["node_name"] == "web7" and page.report.one("rshutdown_data")["memory"]["limit"] == -1


def test_details_are_tried_again_after_they_failed(start):
    site = start(ini={"orvane.monitor.report_super_globals": ""}, config=RULES)
    site.run(FIRE)
    site.daemon.stop()
    # Leaves about 500 of the queue's bytes, which the next RequestStart takes. Each message counts 1 KiB extra.
    site.get(site.script("monitor_custom_event('', str_pad('', 32 << 20));"
                         "monitor_custom_event('', str_pad('', (32 << 20) - 6 * 1024 - 750));"))
    script = site.script("""monitor_custom_event('t', 'lost');
        for ($i = 0; $i < 6000 && !file_exists(__DIR__ . '/go'); $i++) usleep(10000);
        monitor_custom_event('t', 'kept');""")
    since = time.time_ns()
    with concurrent.futures.ThreadPoolExecutor() as pool:
        pool.submit(site.get, script)
        try:
            wait_until(lambda: "deadline reached" in " ".join(site.log()), "the large request to be dropped")
            site.daemon.start()
            wait_until(lambda: any(r.start_ns >= since for r in site.daemon.reports().values()), "the start")
        finally:
            site.write("go", "")
    report = site.daemon.wait_for_report(since)
    assert "Failed to send RINIT DATA to Orvane daemon: yent-rpc queue full" in site.log()
    assert report.one("custom")["text"] == "kept" and report.one("rinit_data") and report.one("rshutdown_data")


def arguments(site, code):
    """Of the one event, after checking that the script went on undisturbed."""
    page = site.run(f"function fail(...$values) {{ return false; }} {code}; echo 'end';")
    assert page.text == "end" and page.status == 200
    (event,) = page.report.all("function_error") + page.report.all("slow_function_exec")
    assert not page.report.all("custom")
    return list(plain(event["function"]["arguments"]).values())


def serializing(body):
    return f"class S implements JsonSerializable {{ function jsonSerialize(): mixed {{ {body}; }} }} fail(new S, 1)"


@pytest.mark.parametrize("code, expected", [
    ("fail(null, true, PHP_INT_MIN, 1.5, \"a\\0b\", \"\\xff\")", [None, True, -2**63, 1.5, "a\0b", b"\xff"]),
    ("$list = [1, 2, 3]; unset($list[1]); fail($list, [-4 => [], \"\\xfe\" => 1, '' => 2])",
     [{0: 1, 2: 3}, {-4: {}, b"\xfe": 1, "": 2}]),
    ("$loop = [1]; $loop[] = &$loop; fail($loop)", [{0: 1, 1: ...}]),
    ("$self = new stdClass; $self->self = $self; fail($self, fopen('php://memory', 'r'), fn () => 1)", [OPAQUE] * 3),
    ("fail(new class { public $a = \"\\xff\"; private $hidden = 1; })", [("json", r'{"a":"\ufffd"}')]),
    (serializing("return [1]"), [OPAQUE, 1]),
    (serializing("throw new Exception"), [OPAQUE, 1]),
    (serializing("exit(3)"), [OPAQUE, 1]),
    (serializing("eval('function fail() {}')"), [OPAQUE, 1]),
    (serializing("fail(); return monitor_custom_event('t', 'x', new S)"), [OPAQUE, 1]),
    ("password_verify('secret', 'hash')", [OPAQUE, "hash"]),
    ("function throwing(&$a, #[SensitiveParameter] $b, $c, #[SensitiveParameter] ...$d) { throw new Exception; }"
     "try { $a = 1; throwing($a, 'secret', (object) [3], 'secret', 'secret'); echo 'lost'; } catch (Exception) {}",
     [1, OPAQUE, ("json", '{"0":3}'), OPAQUE, OPAQUE]),
])
def test_values(site, code, expected):
    assert arguments(site, code) == expected


def test_endless_values_are_cut(site):
    deep, after = arguments(site, "for ($a = [], $i = 0; $i < 2000; $i++) $a = [$a]; fail($a, 1)")
    for _ in range(64):
        deep = deep[0]
    assert (deep, after) == (..., 1)

    (wide,) = arguments(site, "for ($a = str_pad('', 2000), $i = 0; $i < 28; $i++) $a = [$a, $a]; fail($a)")
    assert list(wide) == [0]
