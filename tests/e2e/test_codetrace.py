"""Code traces, as the stand-in's decoder reads them. It has checked every address and link of those below."""

import json
import re

import pytest
from harness import Site, wait_until

FORM = {"method": "POST", "headers": {"Content-Type": "application/x-www-form-urlencoded"}}
UNDEFINED = {"tag": 0}
CUT = "**CUT**"


def ini(**settings):
    return {f"orvane.codetracing.{name}": value for name, value in ({"enable_request": 1, "max_freq": 0} | settings).items()}


def selecting(*patterns):
    return {"codetracing": {"functions": list(patterns)}}


def ini_set(**settings):
    return "".join(f"ini_set('orvane.codetracing.{name}', '{value}'); " for name, value in settings.items())


@pytest.fixture(scope="module")
def site():
    with Site(ini=ini() | {"expose_php": 0}, config=selecting("strrev", "array_map", "ArrayObject::c.*")) as site:
        yield site


def traced(site, code):
    return site.run(code, "dump_data=1").report.trace


def of_type(trace, *types):
    return [record for record in trace if record["type"] in types]


def calls(trace):
    return of_type(trace, "FUNCTION_CALL", "METHOD_CALL")


def names(trace):
    return [call["function"]["name"] for call in calls(trace)]


def outline(trace):
    """The calls and their ends, as "f( g( g) f!": a return closes with ")" and an exception with "!"."""

    def name(call):
        return call["function"]["name"] if "function" in call else "script"

    return " ".join(name(trace[r["link"]]) + (")" if r["type"].endswith("RETURN") else "!") if "link" in r else name(r) + "("
                    for r in trace if r["type"].startswith(("FUNCTION", "METHOD", "INCLUDE")))


def array(*elements, **named):
    return {"array": [[*pair] for pair in [*enumerate(elements), *named.items()]]}


def cut_array(elements, left_out):
    return {"array": array(*elements)["array"] + [[CUT, left_out]]}


EVERY_RECORD = """
    class Cart {
        function add($item) { return strrev($item); }
    }
    function fail() { throw new LogicException; }
    (new Cart)->add('abc');
    try { require __DIR__ . '/fails.php'; } catch (LogicException) {}
    @trigger_error('careful', E_USER_WARNING);
    header('HTTP/1.1 201 Made'); header('X-A: 1'); header('X-A: 2', false); header_remove('X-A'); header_remove();
    echo yent_codetracing_event('paid'); flush();
    register_shutdown_function('yent_codetracing_event', 'paid');"""


def test_every_kind_of_record(site):
    included = str(site.write("fails.php", "<?php fail();"))
    target = site.script(EVERY_RECORD)
    page = site.visit(target + "?dump_data=1", headers={"Host": "shop.test"})
    main, trace = f"{site.root}{target}", page.report.trace
    assert page.text == "1"

    for record in trace:
        assert record.pop("time_ns") and (record.pop("memory", None) is None) == record["type"].startswith("SAPI")
    flags = [call["function"].pop("flags") for call in calls(trace)]
    assert flags[0] & 1 and calls(trace)[0]["function"]["class"].pop("flags")
    cart = {"name": "Cart", "user": True, "file": main, "line": 2}
    thrown = {"object": "LogicException", "handle": 1}
    # FPM writes the headers as it does the body.
    written = ["Status: 201 Made", "\r\n", "Content-type: text/html; charset=UTF-8", "\r\n", "\r\n", "1"]
    assert [list(record.values()) for record in trace] == [
        ["STARTUP", target, target + "?dump_data=1", "shop.test", "GET"],
        ["INCLUDE_CALL", main, 6, main],
        ["METHOD_CALL", main, 6, {"name": "add", "user": True, "class": cart, "file": main, "line": 3},
         {"object": "Cart", "handle": 1}, ["abc"]],
        ["FUNCTION_CALL", main, 3, {"name": "strrev", "user": False, "class": None}, ["abc"]],
        ["FUNCTION_RETURN", 3, "cba"],
        ["FUNCTION_RETURN", 2, "cba"],
        ["INCLUDE_CALL", main, 7, included],
        ["FUNCTION_CALL", included, 1, {"name": "fail", "user": True, "class": None, "file": main, "line": 5}, []],
        ["FUNCTION_EXCEPTION", 7, thrown],
        ["INCLUDE_EXCEPTION", 6, thrown],
        ["SCRIPT_ERROR", main, 8, 512, "careful"],
        ["SAPI_HEADER", 0, "X-A: 1"], ["SAPI_HEADER", 1, "X-A: 2"], ["SAPI_HEADER", 2, "X-A"], ["SAPI_HEADER", 4],
        ["USER_EVENT", "paid", 1],
        ["SAPI_HEADER", 1, "Content-type: text/html; charset=UTF-8"],
        ["SAPI_SEND_HEADERS", 201, "HTTP/1.1 201 Made"],
        *(record for i, text in enumerate(written) for record in (["SAPI_WRITE_START", text], ["SAPI_WRITE_END", 18 + 2 * i])),
        ["SAPI_FLUSH"],
        ["INCLUDE_RETURN", 1],
        ["SCRIPT_EXIT"],
        ["USER_EVENT", "paid", 2],
        ["SHUTDOWN"],
    ]
    assert page.report.methods == [
        "PhpService/RequestStart", "CodetraceService/Notify", "PhpService/Notify", "CodetraceService/Notify",
        "CodetraceService/Upload", "CodetraceService/Upload", "PhpService/Notify", "PhpService/RequestEnd"]
    asked, announced = page.report.messages("CodetraceService/Notify")
    assert asked == {"request": {"reason": 3}}
    assert announced["header"].items() >= {"request": {"reason": 3}, "flags": 0, "version": 1, "php_api": 20250925}.items()


# The settings, an argument, and how it is recorded.
VALUES = [
    ({}, "[null, false, true, PHP_INT_MIN, 1.5, -INF, '', \"\\xff\"]",
     array(None, False, True, -2**63, 1.5, "-Infinity", "", {"base64": "/w=="})),
    ({}, "str_repeat('x', 48)", "x" * 48),
    ({}, "str_repeat('x', 49)", {"cut": "x" * 48, "length": 49}),
    ({}, "range(0, 9)", array(*range(10))),
    ({}, "range(0, 10)", cut_array(range(9), 2)),
    ({}, "[range(0, 8), [1], [2]]", cut_array([array(*range(9))], 2)),
    ({}, "[range(0, 7), [1]]", array(array(*range(8)), cut_array([], 1))),
    ({}, "['a' => ['b' => [], 'c' => 1]]", array(a=array(b=CUT, c=1))),
    ({}, "[&$number, &$loop]", array({"tag": 10}, {"tag": 10})),
    ({}, "$loop", array(1, {"array_size": 2})),
    ({}, "array_diff_key([5, 6, 7], [1 => 0])", {"array": [[0, 5], [2, 7]]}),
    ({"trace_arrays": 0}, "[1, 2, 3]", {"array_size": 3}),
    ({"trace_arrays": 0}, "[]", array()),
    ({"max_string_length": 2, "max_array_depth": 1}, "['key' => []]",
     {"array": [[{"cut": "ke", "length": 3}, {"cut": "**", "length": 7}]]}),
    ({"max_array_elements": 1}, "[1, 2]", cut_array([], 2)),
    ({"max_string_length": 0, "max_array_depth": 1}, "[str_repeat('x', 50), [[]]]",
     array({"cut": "", "length": 50}, {"cut": "", "length": 7})),
    ({"max_array_depth": 0}, "[1]", CUT),
    ({"max_array_elements": 0}, "[1]", cut_array([], 1)),
    ({"max_string_length": 2**31 - 1, "max_array_elements": 2**31 - 1}, "array_fill(0, 11, 'ab')", array(*["ab"] * 11)),
]


def test_values(site):
    steps = "".join(f"{ini_set(**settings)} take({value}); restore();\n" for settings, value, _ in VALUES)
    trace = traced(site, """
        function take($value) {}
        function restore() { foreach (ini_get_all('orvane') as $name => $_) ini_restore($name); }
        $number = 1; $loop = [1]; $loop[] = &$loop;""" + steps)
    assert [call["arguments"][0] for call in calls(trace) if call["arguments"]] == [shown for *_, shown in VALUES]


def test_arguments(site):
    page = site.run("""
        function take(&$first, ...$rest) {}
        function login($user, #[SensitiveParameter] $password) {}
        $list = [1]; $file = fopen('php://memory', 'r');
        take($list, new class {}, $file); fclose($file); take($file);
        login('ann', 'hunter2', 'extra');
        (new ArrayObject)->count();""", "dump_data=1")
    first, second, login, count = calls(page.report.trace)
    stream = first["arguments"][2]
    assert first["arguments"] == [array(1), {"object": "class@anonymous", "handle": 1}, stream | {"resource": "stream"}]
    assert second["arguments"] == [stream | {"resource": None}]
    assert login["arguments"] == ["ann", {"object": "OrvaneSensitiveValue", "handle": 0}, "extra"]
    assert count["function"]["class"].items() >= {"name": "ArrayObject", "user": False, "file": None, "line": 0}.items()


def quantity(text):
    return int(text[:-1]) << {"K": 10, "M": 20, "G": 30}[text[-1]] if text[-1] in "KMG" else int(text, 0)


def mark(limits):
    length = quantity(limits["max_string_length"])
    return CUT if length >= len(CUT) else {"cut": CUT[:length], "length": len(CUT)}


def nested(depth, level=1):
    """[[[1]]] with `depth` levels kept."""
    return CUT if level > depth else array(1) if level == 3 else array(nested(depth, level + 1))


# For each limit, what a page takes and how it is recorded under the limits that ini_get() shows. A trace of
# 10,000 calls is larger than 512K and smaller than the default.
LIMITED = {
    "buffer_size": ("0); for ($i = 0; $i < 10000; $i++) take($i", lambda shown, header, _: (
        header["flags"] == 4) == (quantity(shown["buffer_size"]) < 1 << 20)),
    "max_string_length": ("str_repeat('x', 50)", lambda shown, _, value: value == (
        "x" * 50 if (n := quantity(shown["max_string_length"])) >= 50 else {"cut": "x" * n, "length": 50})),
    "max_array_depth": ("[[[1]]]", lambda shown, _, value: value == nested(quantity(shown["max_array_depth"]))),
    "max_array_elements": ("range(1, 5)", lambda shown, _, value: value == (
        array(*range(1, 6)) if (n := quantity(shown["max_array_elements"])) >= 5
        else {"array": array(*range(1, n))["array"] + [[mark(shown), 5 - max(n - 1, 0)]]})),
}
DEFAULTS = {"buffer_size": "10M", "max_string_length": "48", "max_array_depth": "2", "max_array_elements": "10"}
# A value, and whether it is taken: a value that is refused leaves the one before.
LIMITS = [
    ("buffer_size", "512K", True), ("buffer_size", "4G", True), ("buffer_size", "100K", False),
    ("buffer_size", "-1", False), ("buffer_size", "0", False), ("buffer_size", "100G", False), ("buffer_size", "1x", False),
    ("max_string_length", "0", True), ("max_string_length", "5", True), ("max_string_length", "1K", True),
    ("max_string_length", "-1", False), ("max_string_length", "2G", False), ("max_string_length", "", False),
    ("max_string_length", "0x20", True), ("max_string_length", "0b101", True), ("max_string_length", "0x", False),
    ("max_string_length", "5 K", True), ("max_string_length", "5KB", False),
    ("max_array_depth", "0", True), ("max_array_depth", "1", True), ("max_array_depth", "64", True),
    ("max_array_depth", "-5", False), ("max_array_depth", "65", False), ("max_array_depth", "100000", False),
    ("max_array_depth", "0o1", True),
    ("max_array_elements", "0", True), ("max_array_elements", "1", True), ("max_array_elements", "4", True),
    ("max_array_elements", "-1", False), ("max_array_elements", "2.5", False), ("max_array_elements", "9" * 20, False),
]


# A setting of the system is given only before the start.
@pytest.mark.parametrize("given, name, value, taken", [
    (given, *row) for given in ("php.ini", "ini_set") for row in LIMITS if given == "php.ini" or row[0] != "buffer_size"])
def test_a_limit_is_the_one_that_ini_get_shows(site, start, given, name, value, taken):
    if given == "php.ini":
        site = start(ini=ini(**{name: value}))
        startup = site.cli("")
        assert (f'Warning: Invalid "orvane.codetracing.{name}" setting. "{value}"' in startup.stdout) != taken
        change = ""
    else:
        change = f"$taken = ini_set('orvane.codetracing.{name}', '{value}');"
    code, recorded = LIMITED[name]
    page = site.run(f"""function take($value) {{}} {change}
        echo json_encode([$taken ?? null, array_map(fn ($n) => ini_get("orvane.codetracing.$n"), {list(DEFAULTS)!r})]);
        take({code});""", "dump_data=1")
    result, shown = json.loads(page.text.splitlines()[-1])
    shown = dict(zip(DEFAULTS, shown))
    assert shown == DEFAULTS | ({name: value} if taken else {})
    if given == "ini_set":
        assert (result is not False, "Warning" in page.text) == (taken, not taken), page.text
    first, *_ = (call["arguments"][0] for call in calls(page.report.trace) if call["function"]["name"] == "take")
    assert recorded(shown, page.report.one("header"), first)


def test_no_limit_can_be_set_high_enough_to_do_harm(site):
    unlimited = ini_set(max_string_length=2**31 - 1, max_array_depth=64, max_array_elements=2**31 - 1)
    page = site.run(unlimited + """
        function take($value) {}
        for ($deep = [], $i = 0; $i < 2000; $i++) $deep = [$deep];
        for ($wide = [str_repeat('x', 1000)], $i = 0; $i < 60; $i++) $wide = [$wide, $wide];
        take($deep); take(str_repeat('y', 5 << 20)); take($wide); echo 'done';""", "dump_data=1")
    deep, long = (call["arguments"][0] for call in calls(page.report.trace))
    for _ in range(64):
        (_, deep), = deep["array"]
    assert (page.text, deep, long) == ("done", CUT, "y" * (5 << 20))
    assert [upload["frames"] for upload in page.report.messages("Upload")] == [2, 1]
    assert page.report.one("header")["flags"] == 4


def test_calls_and_how_they_end(site):
    prelude = "function f($then) { return $then(); } function fatal() { eval('class C extends Closure {}'); } "
    for code, expected in {
        "f(fn () => strrev(strtolower('A')));": "script( f( strrev( strrev) f) script)",
        "f(fn () => exit);": "script( f( f) script)",
        "f(fn () => throw new Error);": "script( f( f! script!",
        "array_map('f', ['fatal']);": "script( array_map( f( fatal( fatal) f) array_map) script)",
        "ini_set('memory_limit', '4M'); f(fn () => str_repeat('x', 5 << 20));": "script( f( f) script)",
        "function g() { yield 1; } foreach (g() as $_) strrev('');": "script( g( g) strrev( strrev) g( g) script)",
        "function g($fiber) { $fiber->resume(); } ($fiber = new Fiber('f'))->start(Fiber::suspend(...)); g($fiber);":
            "script( f( g( f) g) script)",
        "($fiber = new Fiber('f'))->start(Fiber::suspend(...));": "script( f( script) f)",
        "class M { function __call($name, $arguments) {} } (new M)->magic();": "script( __call( __call) script)",
    }.items():
        trace = traced(site, prelude + code)
        assert outline(trace) == expected, code
        assert len(of_type(trace, "SCRIPT_EXIT")) == 1, code


def test_names_outlive_the_code_they_come_from(site):
    trace = traced(site, "function f() {}" + "\neval('f(); @$none;'); yent_codetracing_event('e' . __LINE__);" * 5)
    for records in calls(trace), of_type(trace, "SCRIPT_ERROR"):
        assert [re.search(r"\((\d)\) : eval", record["file"])[1] for record in records] == list("23456")
    assert [event["name"] for event in of_type(trace, "USER_EVENT")] == ["e2", "e3", "e4", "e5", "e6"]


def test_times_and_memory_are_the_scripts_own(site):
    page = site.run("""
        for ($i = 0; $i < 3; $i++) {
            $kept[] = str_repeat('x', 100000); usleep(10000);
            $before = hrtime(true); $memory = memory_get_usage(); yent_codetracing_event('now');
            $seen[] = [$before, hrtime(true), $memory];
        }
        echo json_encode($seen);""", "dump_data=1")
    for event, (before, after, memory) in zip(of_type(page.report.trace, "USER_EVENT"), json.loads(page.text), strict=True):
        # The clock may be slewed while the counter is not.
        assert before - 100_000 <= event["time_ns"] <= after + 100_000 and event["memory"] == memory


def test_recording_takes_none_of_the_scripts_memory(site):
    target = site.script("""
        function f($a) { return $a; }
        $before = memory_get_usage();
        for ($i = 0; $i < 100; $i++) { eval('f([[$i], "a$i", new stdClass]);'); yent_codetracing_event("e$i"); }
        echo memory_get_usage() - $before;""")
    site.visit(target)
    assert site.visit(target + "?dump_data=1").text == site.visit(target).text


# For each switch, what it takes out of a trace.
SWITCHES = {
    "trace_time": lambda r: "time_ns" in r,
    "trace_memory_usage": lambda r: "memory" in r,
    "trace_source_lines": lambda r: "file" in r or r.get("function", {}).get("file"),
    "trace_internal_functions": lambda r: "function" in r and not r["function"]["user"],
    "trace_user_functions": lambda r: "function" in r and r["function"]["user"],
    "trace_includes": lambda r: r["type"].startswith("INCLUDE"),
    "trace_arguments": lambda r: r.get("arguments") or r["type"] == "METHOD_CALL",
    "trace_return_values": lambda r: r["type"] == "FUNCTION_RETURN" and r["value"] != UNDEFINED,
    "trace_exceptions": lambda r: r["type"].endswith("EXCEPTION") and r["value"] != UNDEFINED,
    "trace_write": lambda r: r["type"].startswith(("SAPI_WRITE", "SAPI_FLUSH")),
    "trace_headers": lambda r: "HEADER" in r["type"],
    "trace_errors": lambda r: r["type"] == "SCRIPT_ERROR",
    "trace_events": lambda r: r["type"] == "USER_EVENT",
}


def test_each_switch_takes_out_only_its_own(start):
    site = start(ini=ini(), config=selecting("strrev"))
    site.write("fails.php", "<?php fail();")
    for off in SWITCHES:
        values = "\n".join(f"orvane.codetracing.{name}={int(name != off)}" for name in SWITCHES)
        trace = site.run(EVERY_RECORD, "dump_data=1", variables={"PHP_VALUE": values}).report.trace
        assert [name for name, shows in SWITCHES.items() if not any(map(shows, trace))] == [off]


def test_a_full_buffer_leaves_a_truncated_trace(start):
    site = start(ini=ini(buffer_size="512K", trace_time=0))
    site.write("fails.php", "<?php fail();")
    target = site.script(ini_set(max_string_length="1M") + "function pad($s) {} pad(str_repeat('x', $_GET['pad']));" + EVERY_RECORD)

    def visit(pad):
        page = site.visit(f"{target}?dump_data=1&pad={pad}")
        return page.text, [record["type"] for record in page.report.trace], page.report.one("header")

    _, whole, header = visit(0)
    room = (512 << 10) - (header["data_size"] - 12)
    assert visit(room)[1:] == (whole, header | {"data_size": (512 << 10) + 12, "add_data_size": header["add_data_size"] + 5})
    for missing in range(1, header["data_size"] - 200, 17):
        text, types, header = visit(room + missing)
        assert header["flags"] == 4 and len(types) < len(whole) and types == whole[:len(types) - 1] + ["SHUTDOWN"]
        assert text == ("1" if "USER_EVENT" in types else "")
    # A full buffer is no fault.
    assert {re.sub(r"\d+ bytes(?=,| \()|[A-Z_]{8,}", "_", line) for line in site.log("INFO")} >= {
        "Failed to store _ Code Trace checkpoint (buffer size _, allocated 524288 bytes)",
        "Failed to create _ Code Trace checkpoint (buffer size _, allocated 524288 bytes)",
        "Code Trace buffer overflow at size _ (allocated 524288 bytes)"}


@pytest.mark.parametrize("sapi", ["fpm", "cgi"])
def test_a_page_that_fills_the_buffer_reads_as_without_us(start, sapi):
    shown = {"orvane.use_php_error_log": 1, "display_errors": 1}
    code = "function f($i) { return $i; } for ($i = 0; $i < 100000; $i++) f($i); echo 'done';"
    bare = start(sapi, ini=shown, extension=False)
    site = start(sapi, ini=ini(buffer_size="512K") | shown)
    page = site.run(code, "dump_data=1")
    assert page.text == bare.get(bare.script(code)).text == "done"
    assert page.report.one("header")["flags"] == 4 and page.report.trace[-1]["type"] == "SHUTDOWN"


def test_a_trace_larger_than_the_queue_arrives_whole(start):
    site = start(ini=ini(buffer_size="4G", max_string_length="1M"))
    site.daemon.stop()
    site.daemon.options = []
    site.daemon.start()
    site.get(site.script("function f($s) { return [1, 'a' => new stdClass]; }\n"
                         "for ($i = 0; $i < 70; $i++) f(str_repeat('x', 1 << 20));") + "?dump_data=1")
    wait_until(lambda: "request ended" in site.daemon.output.read_text(), "the trace")
    tree = re.findall(r'^      f\("x+\.\.\. = \[1, "a" => stdClass#1\]  \(page0.php:2, [\d.]+ ms\)$',
                      site.daemon.output.read_text(), re.MULTILINE)
    assert len(tree) == 70


def test_only_dump_data_asks_for_a_trace(site, start):
    target = site.script("var_dump(yent_codetracing_event('e'));")
    for query, body, asks in [("dump_data=2", b"", True), ("dump_data=0", b"dump_data=2", True), ("", b"", False),
                              ("dump_data=3", b"dump_data=yes", False), ("dump_data[]=1", b"", False)]:
        page = site.visit(f"{target}?{query}", body=body, **FORM)
        assert (page.text, len(page.report.methods)) == (("int(1)\n", 8) if asks else ("NULL\n", 2)), query

    head = site.visit(target + "?dump_data=1", method="HEAD").report.trace
    assert [record["type"] for record in head] == ["STARTUP", "USER_EVENT", "SHUTDOWN"]

    for settings, result in ({"enable_request": None}, "NULL\n"), ({"enable": 0}, "int(0)\n"):
        page = start(ini=ini(**settings)).run("var_dump(yent_codetracing_event('e'));", "dump_data=1")
        assert (page.text, page.report.trace) == (result, None)


def rule(number, kind, name, traces, **more):
    return {"rule_type": kind, "rule_id": number, "rule_name": name, "conditions": [{"condition_id": 1, "severity": "notice"}],
            "actions": [{"action_id": 1, "action_type": "codetrace"}] if traces else []} | more


def test_rules_ask_for_traces(start):
    plain, tracing = rule(1, "custom", "Plain", False), rule(2, "function-error", "Failed", True, regex_match="fail")
    site = start(ini=ini(), config={"monitor": {"rules": [plain, tracing]}})
    event = "monitor_custom_event_ex('type', 'text', 'Plain');"
    target = site.script(f"function fail() {{ return false; }} {event} fail(); fail(); {event}")

    def summary(report):
        flags = [message["code_trace_requested"] for message in report.messages("MonitorService/Notify")]
        reasons = [message.get("header", message)["request"]["reason"] for message in report.messages("CodetraceService/Notify")]
        return flags, reasons, [event["name"] for event in of_type(report.trace or [], "USER_EVENT")]

    fired = ["Plain", "Failed", "Failed", "Plain"]
    report = site.visit(target).report
    assert summary(report) == ([False, True, True, True], [2, 2], fired)
    assert [record["type"] for record in report.trace[3:6]] == ["FUNCTION_CALL", "FUNCTION_RETURN", "USER_EVENT"]
    assert summary(site.visit(target + "?dump_data=1").report) == ([False, True, True, True], [3, 3], fired)

    # The details go with the request for the trace, and encoding them raises no event of its own.
    encoded = site.run(f"""function fail() {{ return false; }}
        $_REQUEST['o'] = new class implements JsonSerializable {{ function jsonSerialize(): int {{ {event} return 1; }} }};
        fail();""").report
    assert summary(encoded) == ([True], [2, 2], ["Failed"]) and len(encoded.all("rinit_data")) == 1

    # Recorded, but never asked for; and asked for too soon.
    unasked = site.run(event + "echo yent_codetracing_event('mine');")
    assert (unasked.text, summary(unasked.report)) == ("2", ([False], [], []))
    too_soon = site.run(ini_set(max_freq=3600) + "function fail() { return false; } fail();")
    assert summary(too_soon.report) == ([True], [], [])

    site.push({"monitor": {"rules": [rule(3, "request-slow-exec", "Slow", True)]}})
    assert summary(site.run("").report) == ([True], [2, 2], ["Slow"])
    site.push({"monitor": {"rules": [plain]}})
    assert site.run("var_dump(yent_codetracing_event('mine'));").text == "NULL\n"

    off = start(ini=ini(enable=0), config={"monitor": {"rules": [tracing]}})
    assert summary(off.run("function fail() { return false; } fail();").report) == ([False], [], [])


def test_rate_limit(start):
    site = start(ini=ini(max_freq=1))
    first = traced(site, "")[0]["time_ns"]
    target = site.script("") + "?dump_data=1"
    second = wait_until(lambda: site.visit(target).report.trace, "the next trace")[0]["time_ns"]
    # The limit is on the requests' starts, which come a little before their first records.
    assert second - first > 0.5e9


def test_the_filter_follows_the_configuration(start):
    site = start(ini=ini())
    code = "strrev(''); strtolower(''); strtoupper('');"
    for config, expected in [
        (selecting("strrev", "strto", "STRTOUPPER"), ["strrev"]),
        (selecting(7, {}, "(", "strto.*"), ["strtolower", "strtoupper"]),
        ({"codetracing": {"functions": {"not": "a list"}}}, []),
        (selecting("strrev"), ["strrev"]),
        ({}, []),
    ]:
        site.push(config)
        assert names(traced(site, code)) == names(traced(site, code)) == expected
    assert [line for line in site.log("ERROR", "WARNING") if "monitor" not in line] == [
        'Invalid Code Trace function regular expression "(": missing ): (', "Invalid codetracing.functions JSON document"]


@pytest.mark.parametrize("sapi", ["apache", "cgi", "builtin"])
def test_other_servers(start, sapi):
    site = start(sapi, ini=ini())
    target = site.script("function f() { echo 'out'; } f();")
    trace = site.visit(target + "?dump_data=1", headers={"Host": "shop.test"}).report.trace
    assert trace[0]["uri"].startswith(target) and trace[0]["path"].startswith(target) and trace[0]["host"] == "shop.test"
    assert outline(trace) == "script( f( f) script)" and of_type(trace, "SAPI_WRITE_START")[-1]["output"] == "out"
