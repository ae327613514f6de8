"""Monitoring, from the rule that the daemon pushes to the event that it receives."""

import os
import re
import subprocess
import sys
import time

import pytest
from awkward import ENGINES
from harness import ROOT, SANITIZED, SERVERS, plain, wait_until
from harness.rules import monitoring, rule

EVENT = "MonitorService/Notify"
ALL_ERRORS = rule("php-error", mask=32767)


def fired(page):
    return [event["rule_name"] for event in page.report.messages(EVENT)]


def milliseconds(event):
    return event["duration"]["seconds"] * 1e3 + event["duration"]["nanos"] / 1e6


def call(event):
    function = event["function"]
    return function["name"], list(plain(function["arguments"]).values()), function["location"]["line"]


def stack(trace):
    """As "name:line", without a line for an internal function."""
    assert [frame["index"] for frame in trace["frames"]] == list(range(len(trace["frames"])))
    functions = [frame["function"] for frame in trace["frames"]]
    return " ".join(f["name"] + (f":{f['location']['line']}" if "location" in f else "") for f in functions)


@pytest.mark.parametrize("sapi", SERVERS)
def test_every_kind_fires(start, sapi):
    site = start(sapi, config=monitoring(
        rule("request-high-mem-usage", threshold=4096), rule("request-slow-exec", threshold=20),
        rule("function-slow-exec", match=r"App\\Shop::.*", threshold=20), rule("function-error", match="hex2bin"),
        rule("php-error", mask=2), rule("custom", "Custom Event")))
    # Under the sanitizers PHP keeps no peak, and the usage at the end stands in for it.
    page = site.run("""namespace App;
        class Shop { function find($word) { usleep(20000); return $word; } }
        new Shop()->find(str_repeat('a', 2));
        @hex2bin('x'); @trigger_error('a notice');
        echo monitor_custom_event('type', ($large = str_pad('', 5 << 20))[0], [1], 7);
        """ + ("" if SANITIZED else "unset($large);"))

    assert page.text == "1" and page.report.methods == [
        "PhpService/RequestStart", "PhpService/Notify", *[EVENT] * 6, "PhpService/Notify", "PhpService/RequestEnd"]
    assert fired(page) == ["function-slow-exec", "php-error", "function-error", "Custom Event", "request-slow-exec",
                           "request-high-mem-usage"]
    one = page.report.one
    slow, failed, error = one("slow_function_exec"), one("function_error"), one("php_error")["error"]
    assert call(slow) == (r"App\Shop::find", ["aa"], 2) and stack(slow["stack_trace"]) == r"App\Shop::find:2 {main}:3"
    assert 20 <= milliseconds(slow) <= milliseconds(one("slow_request")) == milliseconds(one("rshutdown_data"))
    assert call(failed) == ("hex2bin", ["x"], 4) and stack(failed["stack_trace"]) == "hex2bin {main}:4"
    assert error["type"] == {"code": 2, "name": "WARNING"} and error["message"].startswith("hex2bin(): ")
    assert error["location"] == failed["function"]["location"] and error["location"]["file"].endswith("/page0.php")
    assert one("custom") | {"user_data": plain(one("custom")["user_data"])} == {
        "type": "type", "text": " ", "severity": 7, "user_data": {0: 1}}
    assert 5 << 20 < one("high_memory_usage")["peak"] <= one("rshutdown_data")["memory"]["peak"]


@pytest.mark.parametrize("engine", ENGINES)
def test_function_rules(start, engine):
    site = start(ini=ENGINES[engine], config=monitoring(
        rule("function-error", "error", "give|both|.*php:3"), rule("function-slow-exec", "slow", "both|down"),
        rule("function-slow-exec", "second", "both"), rule("function-slow-exec", "never", ".*", threshold=1e9)))
    give = "function give($x) { return $x; } function give2($x) { return $x; }"
    assert fired(site.run(give + "foreach ([null, 0, '', [], true, false] as $x) { give($x); give2($x); }")) == ["error"]
    assert fired(site.run("function both($x) { return $x; } both(false);")) == ["slow", "second", "error"]
    assert fired(site.run("$no = fn ($x) => $x;\n\n$yes = fn ($x) => $x;\n$no(false); $yes(false);")) == ["error"]

    slow = site.run("function down($n) { usleep(5000); $n && down($n - 1); } down(3);").report.one("slow_function_exec")
    assert call(slow) == ("down", [3], 1) and milliseconds(slow) >= 20

    hot = site.run("function down($x) { return $x; } for ($i = 0; $i < 50; $i++) down(\"n$i\");")
    assert [call(event)[1] for event in hot.report.all("slow_function_exec")] == [[f"n{i}"] for i in range(50)]


# Pages that reset PHP's peak in their own ways. Each notes the peak before every reset, and the request's peak
# is the highest of those and of the peak at its end.
PEAKS = {
    "no reset": "big(20);",
    "a reset after the high": "big(20); noted(); memory_reset_peak_usage();",
    "the high after a reset": "noted(); memory_reset_peak_usage(); big(20);",
    "a lower high between resets": "big(20); noted(); memory_reset_peak_usage(); big(12); noted(); memory_reset_peak_usage();",
    "resets in a hot loop": "for ($i = 1; $i <= 60; $i++) { big($i % 30); noted(); memory_reset_peak_usage(); }",
    "resets through callables": """big(20); noted(); call_user_func('memory_reset_peak_usage');
        big(15); noted(); $reset = memory_reset_peak_usage(...); $reset();
        big(12); noted(); $name = 'memory_reset_peak_usage'; $name();""",
    "a small page": "big(2); noted(); memory_reset_peak_usage();",
}


@pytest.mark.skipif(SANITIZED, reason="PHP's allocator, which keeps the peak, is off under the sanitizers")
@pytest.mark.parametrize("engine", ENGINES)
def test_the_peak_of_a_request_outlasts_its_resets(start, engine):
    site = start(ini=ENGINES[engine], inspector=True, config=monitoring(rule("request-high-mem-usage", threshold=10240)))
    for name, code in PEAKS.items():
        page = site.inspect("""function big($mib) { $text = str_repeat('x', $mib << 20); return strlen($text); }
            function noted() { global $highest; $highest = max($highest, memory_get_peak_usage()); }
            $highest = 0; """ + code + " noted(); echo $highest;")
        highest, events = int(page.text), page.report.all("high_memory_usage")
        assert page.report.one("rshutdown_data")["memory"]["peak"] == highest, name
        assert events == ([{"peak": highest}] if highest > 10 << 20 else []), name


def test_custom_events(start):
    traced = {"actions": [{"action_id": 1, "action_type": "codetrace"}]}
    site = start(ini={"orvane.codetracing.enable": 0, "orvane.log_verbosity_level": 4},
                 config=monitoring(rule("custom", "Custom Event"), rule("custom", "mine") | traced))
    page = site.run("""echo json_encode([
        monitor_custom_event('a', 'x'), yent_monitor_custom_event('b', "\\0", null, PHP_INT_MAX),
        yent_monitor_custom_event_ex('c', 'x', 'mine', 5), monitor_custom_event_ex('d', 'x', 'Mine')]);""")
    assert page.text == "[true,true,true,false]" and page.report.all("custom") == [
        {"type": "a", "text": "x", "severity": -2},
        {"type": "b", "text": "\0", "severity": 2**31 - 1, "user_data": {"null_value": 0}},
        {"type": "c", "text": "x", "severity": -2, "user_data": {"int_value": 5}}]
    assert not any(page.report.all("code_trace_requested"))
    assert {'No Monitoring Custom Event with the name "Mine"',
            "Requesting Code Trace, but Code Trace is disabled"} <= set(site.log())


@pytest.mark.parametrize("engine", ["plain", "jit"])
def test_stack_traces(start, engine):
    site = start(ini=ENGINES[engine], config=monitoring(ALL_ERRORS))
    warn = "function warn() { echo $undefined; }\n"
    for code, expected in {
        "array_map('warn', [1]);": "warn:1 array_map {main}:2",
        "class T { function __toString() { warn(); return ''; } }\n$t = trim(new T);":
            "warn:1 T::__toString:2 trim {main}:3",
        "function inner() { yield warn(); }\nfunction outer() { yield from inner(); }\nforeach (outer() as $_);":
            "warn:1 inner:2 outer:3 {main}:4",
        "function work() { Fiber::suspend(); warn(); }\n($f = new Fiber('work'))->start();\n$f->resume();":
            "warn:1 work:2 Fiber::resume {main}:4",
        "register_shutdown_function('warn');": "warn:1",
    }.items():
        assert stack(site.run(warn + code).report.one("php_error")["error"]["trace"]) == expected


@pytest.mark.parametrize("code, message", [
    ("set_time_limit(1); for (;;);", "Maximum execution time"),
    ("ini_set('memory_limit', '8M'); for (;;) $list[] = str_repeat('x', 5000);", "Allowed memory size"),
])
def test_limits_are_reported_and_the_worker_goes_on(start, code, message):
    site = start(config=monitoring(ALL_ERRORS, rule("function-slow-exec", match="work")))
    worker = site.run("echo getmypid();").text
    page = site.run(f"function work($x) {{ {code} }}\nfunction outer() {{ array_map('work', [1]); }}\nouter();")
    error, slow = page.report.one("php_error")["error"], page.report.one("slow_function_exec")
    assert error["type"]["name"] == "ERROR" and error["message"].startswith(message) and message in page.text
    assert stack(error["trace"]).endswith("work:1 array_map outer:2 {main}:3")
    assert call(slow) == ("work", [], 1) and stack(slow["stack_trace"]) == "work:1 array_map outer:2 {main}:3"
    after = site.run("echo getmypid(), @$undefined, @hex2bin('x');")
    assert after.text == worker and fired(after) == ["php-error"] * 2


def test_errors_outside_the_script(start):
    site = start(ini={"max_input_vars": 1, "display_errors": 0}, config=monitoring(ALL_ERRORS))
    page = site.run("throw new Exception('boom');", "a=1&b=2")
    early, uncaught = [event["error"] for event in page.report.all("php_error")]
    assert "Input variables exceeded 1" in early["message"] and "trace" not in early
    assert uncaught["message"].startswith("Uncaught Exception: boom") and uncaught["type"]["code"] == 1
    assert page.report.one("rinit_data")["request"]["url"].endswith("?a=1&b=2")
    assert page.report.one("rshutdown_data")["response"]["status"] == 500


def test_cached_code_follows_the_rules_in_force(start):
    site = start(ini=ENGINES["jit"], config=monitoring())
    script = site.script("""function no($x) { return $x; }
        for ($i = 0; $i < 50; $i++) no(str_contains($i ? 'a' : 'b', 'a'));""")
    site.get(script, method="HEAD")
    for rules, expected in [
        ([rule("function-error", "user", "no")], ["user"]),
        ([rule("function-slow-exec", "never", "str_contains", threshold=1e9)], []),
        ([rule("function-error", "internal", "str_contains")], ["internal"]),
        ([], []),
    ]:
        site.push(monitoring(*rules))
        assert fired(site.visit(script)) == fired(site.visit(script)) == expected


def test_new_worker_watches_code_that_an_untraced_request_compiled(start):
    site = start(ini=ENGINES["opcache"], config=monitoring(rule("function-error", match="no")), max_requests=2)
    script = site.script("function no($x) { return $x; } no(false); header('Worker: ' . getmypid());")
    # Each worker's first request is a HEAD in one of the two halves.
    methods = ["HEAD", "GET", "HEAD", "GET", "GET", "HEAD", "GET", "HEAD", "GET"]
    pages = [site.visit(script, method=method) for method in methods]
    assert [len(fired(page)) for page in pages] == [method == "GET" for method in methods]
    assert len({page.header("Worker")[0] for page in pages}) == 5


@pytest.mark.parametrize("php_error_log", [0, 1])
def test_bad_document_costs_one_request(start, php_error_log):
    site = start(ini={"orvane.use_php_error_log": php_error_log}, config=monitoring(rule("custom", "Custom Event")))
    script = site.script("monitor_custom_event('t', 'x'); monitor_custom_event_ex('t', 'x', 'none'); echo getmypid();")
    before = site.visit(script)
    site.push({"monitor": {"rules": {"not": "an array"}}})

    bad = site.visit(script)
    message = "Invalid monitoring rules JSON document; expected a JSON array"
    assert not fired(bad) and site.log("ERROR") == [message]
    assert (f"Fatal error: Orvane: {message}" in bad.text, bad.text[-5:] != before.text[-5:]) == (php_error_log,) * 2

    after = site.visit(script)
    assert fired(after) == ["Custom Event"] and after.text == before.text
    # An event that no rule handles is no fault.
    assert "No Monitoring Custom Event" not in after.text and site.log("WARNING") == []


def resident_kilobytes(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"VmRSS:\s*(\d+)", status.read())[1])


def test_flood_leaves_room_for_the_next_request(start):
    site = start(ini={"display_errors": 0}, config=monitoring(ALL_ERRORS))
    script = site.script("for ($i = 0; $i < $_GET['n']; $i++) echo $undefined; echo getmypid();")
    worker = site.visit(f"{script}?n=1").text
    before, since = resident_kilobytes(worker), time.time_ns()
    site.daemon.freeze()
    try:
        assert site.get(f"{script}?n=400000").text == worker
        assert resident_kilobytes(worker) - before < 48 << 10 or SANITIZED
        site.get(f"{script}?n=50")
    finally:
        site.daemon.thaw()
    overflow = "Failed to send MON_PHP_ERROR: yent-rpc queue full"
    assert [line for line in site.log("WARNING") if line.startswith("Failed to send")] == [overflow]

    # A slow daemon may not take the backlog in the time that a finished request is kept.
    wait_until(lambda: any(r.start_ns > since and r.ended for r in site.daemon.reports().values()) or
               "deadline reached" in " ".join(site.log()), "the backlog to go")
    assert len(fired(site.visit(f"{script}?n=50"))) == 50
    # Their number comes once delivery has resumed, at the end of a request.
    count = re.escape(overflow) + r" \((\d+) more times\)"
    number = wait_until(lambda: site.get(f"{script}?n=0") and re.findall(count, "\n".join(site.log())), "their number")
    assert int(number[0]) > 300000


def test_demo():
    output = subprocess.check_output([sys.executable, ROOT / "examples/demo.py"], text=True, timeout=120,
                                     env=os.environ | {"PYTHONPATH": str(ROOT / "tests")})
    for line in ["[Slow search] Shop::search('tea') took ",
                 "[Failed call] Shop::charge(4.5, {}) returned false at shop.php:",
                 "[Lost sale] payment: card declined ['product' => 'tea']",
                 '[PHP error] WARNING at account.php:4: Undefined array key "nickname"']:
        assert line in output
