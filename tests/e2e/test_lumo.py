"""The inspector without plugins: who is admitted, and what is reported of an admitted request."""

import base64
import collections
import json
import re
import stat
import struct
import time
import urllib.parse

import pytest
from awkward import ENGINES
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
from harness import SERVERS, Site, plain
from harness.rules import monitoring, rule

LIFE = ["PhpService/RequestStart", "PhpService/RequestEnd"]
MIB = 1 << 20


@pytest.fixture(scope="module")
def site():
    with Site(inspector=True, ini={"orvane.log_verbosity_level": 5}) as started:
        yield started


def mint(site, flags=0, lifetime=60, version=1):
    """From the documented format, with another library than the extension's."""
    seed = base64.urlsafe_b64decode((site.directory / "daemon.key").read_text().strip() + "=")
    signed = struct.pack(">BIQ", version, flags, int(time.time()) + lifetime)
    signature = Ed25519PrivateKey.from_private_bytes(seed).sign(signed)
    return base64.urlsafe_b64encode(signed + signature).decode().rstrip("=")


def nanoseconds(duration):
    return duration["seconds"] * 10**9 + duration["nanos"]


def functions(report):
    """By name: calls, inclusive time, own time."""
    return {re.sub(r"\{closure.*", "{closure}", f["full_name"]):
            (f["stats"]["call_count"], *(nanoseconds(f["stats"][f"{kind}clusive_duration"]) for kind in ("in", "ex")))
            for f in report.one("functions")["functions"]}


def frames(event):
    return [(f["index"], f["function"]["name"], f["function"].get("location", {}).get("line"))
            for f in event.get("trace", {}).get("frames", [])]


def events(report, kind):
    return [data[kind] for data in report.all("error_data") if kind in data]


def test_the_first_token_found_decides(site):
    token = site.token
    cookie = [f"lumotok={token}; Max-Age=60"]
    for query, headers, admitted, set_cookie in [
        ("", {}, False, []),
        (f"lumotok={token}", {"Cookie": "lumotok=other"}, True, cookie),
        ("", {"Lumotok": token, "Cookie": "lumotok=other"}, True, []),
        ("lumotok[]=1", {"Cookie": f"lumotok={token}"}, True, []),
        ("lumotok=other", {"Lumotok": token}, False, []),
        ("", {"Lumotok": "other", "Cookie": f"lumotok={token}"}, False, []),
        (f"lumotok={token}", {"Lumo-Disable": "1"}, False, []),
        (f"lumotok={token}", {"Lumo-Disable": "10"}, True, cookie),
    ]:
        page = site.run("echo 'page';", query, headers=headers)
        tokens = [data["request"]["access_token"] for data in page.report.all("rinit_data")]
        assert (page.text, tokens, page.header("Set-Cookie")) == ("page", [token] * admitted, set_cookie), (query, headers)
        assert admitted or page.report.methods == LIFE
    head = site.run("echo 'page';", f"lumotok={token}", method="HEAD")
    assert head.report.methods == LIFE and not head.header("Set-Cookie")
    assert token not in site.log_file.read_text()


def test_only_a_sound_token_is_admitted(site):
    token, script = site.token, site.script("echo 'page';")
    assert site.visit(f"{script}?lumotok={mint(site, flags=0xfffeffff)}").report.all("functions")
    expected = site.get(script)
    for bad in ["", token[:-1], token[:20] + token[:19:-1], mint(site, lifetime=-1), mint(site, flags=1 << 16),
                mint(site, version=2), token + "\r\nX-Injected: 1", token + "; Domain=test", "A" * 30000]:
        page = site.visit(f"{script}?lumotok={urllib.parse.quote(bad)}")
        assert (page, page.report.methods) == (expected, LIFE), bad


def test_admission_follows_the_settings_and_the_pushed_key(start):
    off = start(inspector=True, ini={"orvane.lumo.enable": 0}).inspect("var_dump(class_exists('LumoPlugin'));")
    assert (off.text, off.report.methods) == ("bool(false)\n", LIFE)

    site = start(inspector=True, ini={"orvane.lumo.cookie_max_age": 0})
    assert stat.S_IMODE((site.directory / "daemon.key").stat().st_mode) == 0o600
    expiry = struct.unpack(">Q", base64.urlsafe_b64decode(site.token + "=")[5:13])[0]
    assert 86000 < expiry - time.time() <= 86400
    page = site.run("", f"lumotok={site.token}")
    assert page.report.all("functions") and not page.header("Set-Cookie")

    # Each key that cannot be one is refused aloud, once.
    keyless, refused = start(config={}), []
    script = keyless.script("echo 'page';")
    for key, why in [("!!!notbase64", "it has 12 characters, and a key 43"), ("AAAA", "it has 4 characters, and a key 43"),
                     (12345, "it is a number, and a key is text"), (True, "it is a boolean, and a key is text"),
                     ("A" * 100000, "it has 100000 characters, and a key 43"),
                     ("A" * 43, "it is no point of Ed25519's curve"), (None, None)]:
        keyless.push({"lumo": {"token_public_key": key}} if why else {})
        for _ in range(2):
            page = keyless.visit(script, **site.inspected)
            assert (page.text, page.report.methods) == ("page", LIFE), key
        refused += [why] if why else []
    warnings = [re.sub(r" of CONF ID \d+:", ":", line) for line in keyless.log("WARNING")]
    assert warnings == [f"Refused lumo.token_public_key: {why}; no inspector token is valid until a key comes"
                        for why in refused]


@pytest.mark.parametrize("engine", ENGINES)
def test_calls_are_counted_and_their_times_add_up(start, engine):
    site = start(inspector=True, ini=ENGINES[engine])
    script = site.script("""function down($n) {
            if ($n) down($n - 1); else usleep(20000);
        }
        class Cart { static function numbers() { yield 1; yield 2; } }
        function wait() { Fiber::suspend(); }
        function doomed() { time_nanosleep(0, 5000000); eval('class Bad extends Closure {}'); }
        down(99);
        foreach (Cart::numbers() as $n) array_map(fn () => strrev("$n"), range(1, 50));
        ($fiber = new Fiber('wait'))->start(); usleep(20000); $fiber->resume();
        doomed();""")
    for _ in range(2):
        report = site.visit(script, **site.inspected).report
        called = functions(report)
        assert {name: stats[0] for name, stats in called.items()} == {
            "{main}": 1, "down": 100, "Cart::numbers": 3, "{closure}": 100, "wait": 1, "doomed": 1, "usleep": 2,
            "time_nanosleep": 1, "array_map": 2, "range": 2, "strrev": 100, "Fiber::__construct": 1, "Fiber::start": 1,
            "Fiber::suspend": 1, "Fiber::resume": 1}
        inclusive = {name: stats[1] for name, stats in called.items()}
        assert sum(stats[2] for stats in called.values()) == inclusive["{main}"]
        assert inclusive["{main}"] <= nanoseconds(report.one("rshutdown_data")["duration"])
        assert 20e6 <= inclusive["down"] <= inclusive["{main}"] - 25e6 and inclusive["doomed"] >= 5e6
        assert inclusive["wait"] <= inclusive["Fiber::start"] + inclusive["Fiber::resume"]

    places = {f["full_name"]: f.get("location") for f in report.one("functions")["functions"]}
    assert (places["down"], places["usleep"]) == ({"file": f"{site.root}{script}", "line": 1, "end_line": 3}, None)
    assert list(functions(site.inspect("").report)) == ["{main}"]


# Each hook counts its own runs under the name by which the engine knows it.
HOOKED = r"""function ran($name) { $GLOBALS['runs'][$name] = ($GLOBALS['runs'][$name] ?? 0) + 1; }
    class H {
        public int $v { get { ran(__METHOD__); return 7; } }
        public int $w = 0 { set { ran(__METHOD__); $this->w = $value; } }
        public int $twice { get { ran(__METHOD__); return $this->v + $this->v; } }
        public array $list = [] { &get { ran(__METHOD__); return $this->list; } }
        function sum() { $sum = 0; for ($i = 0; $i < 5; $i++) $sum += $this->v; return $sum; }
    }
    class K extends H {}
    class O extends H { public int $v { get { ran(__METHOD__); return parent::$v::get() + 1; } } }
    trait T { public int $t { get { ran(__CLASS__ . '::$t::get'); return 1; } } }
    class U { use T; }
    function read(H $h) { return $h->v; }
    """
HOOK_READS = {
    "one place": "$h = new H; for ($i = 0; $i < 5; $i++) $h->v;",
    "two places": "$h = new H; for ($i = 0; $i < 3; $i++) { $h->v; $h->v; }",
    "$this in a method": "(new H)->sum(); (new H)->sum();",
    "in a function": "for ($i = 0; $i < 5; $i++) read(new H);",
    "by a variable name": "$h = new H; $name = 'v'; for ($i = 0; $i < 5; $i++) $h->$name;",
    "by reference": "$h = new H; for ($i = 0; $i < 5; $i++) $h->list;",
    "isset and ??": "$h = new H; for ($i = 0; $i < 3; $i++) { isset($h->v); $h->v ?? 0; }",
    "argument of a dynamic call": "$f = 'intval'; $h = new H; for ($i = 0; $i < 5; $i++) $f($h->v);",
    "set hook": "$h = new H; for ($i = 0; $i < 5; $i++) $h->w = $i;",
    "hook in a hook": "$h = new H; for ($i = 0; $i < 3; $i++) $h->twice;",
    "inherited, classes taking turns": "foreach ([new H, new K, new K, new H, new K, new K] as $h) $h->v;",
    "overridden, with the parent's": "$o = new O; for ($i = 0; $i < 4; $i++) $o->v;",
    "from a trait": "$u = new U; for ($i = 0; $i < 5; $i++) $u->t;",
}
HOOK_ENGINES = ENGINES | {"function jit": ENGINES["jit"] | {"opcache.jit": "function"}}


@pytest.mark.parametrize("engine", HOOK_ENGINES)
def test_every_run_of_a_property_hook_is_seen(start, engine):
    tracing = {"orvane.codetracing.enable_request": 1, "orvane.codetracing.max_freq": 0}
    slow = monitoring(rule("function-slow-exec", "slow", r".*::\$.*", threshold=0))
    site = start(inspector=True, ini=HOOK_ENGINES[engine] | tracing, config=slow)
    for case, code in HOOK_READS.items():
        for _ in range(2):
            page = site.run(HOOKED + code + "\necho json_encode($runs);", "dump_data=1", **site.inspected)
            runs = json.loads(page.text)
            counted = {name: stats[0] for name, stats in functions(page.report).items() if "::$" in name}
            traced = collections.Counter(f"{r['function']['class']['name']}::{r['function']['name']}"
                                         for r in page.report.trace
                                         if r["type"] == "METHOD_CALL" and r["function"]["name"].startswith("$"))
            fired = collections.Counter(e["function"]["name"] for e in page.report.all("slow_function_exec"))
            assert (counted, dict(traced), dict(fired)) == (runs, runs, runs), case


TROUBLE = """function inner() { @trigger_error('soft', E_USER_NOTICE); throw new LogicException("bad \\xff", 7); }
    function outer() { array_map('inner', [1]); }
    try { outer(); } catch (Exception) {}
    echo $undefined; trigger_error('old', E_USER_DEPRECATED);
    new DateTimeZone('nowhere');"""


def test_errors_and_exceptions_arrive_as_they_happen(site):
    report = site.inspect(TROUBLE).report
    assert [next(iter(data)) for data in report.all("error_data")] == [
        "error", "exception", "error", "error", "exception", "error"]
    errors, (own, internal) = events(report, "error"), events(report, "exception")
    assert [(e["type"]["name"], e["severity"], e["location"]["line"], e["message"][:8]) for e in errors] == [
        ("USER NOTICE", "SEVERITY_NOTICE", 1, "soft"), ("WARNING", "SEVERITY_WARNING", 4, "Undefine"),
        ("USER DEPRECATED", "SEVERITY_WARNING", 4, "old"), ("ERROR", "SEVERITY_ERROR", 5, "Uncaught")]
    assert frames(errors[0])[:2] == [(0, "trigger_error", None), (1, "inner", 1)] and "trace" not in errors[3]

    assert (own["class_name"], own["code"], own["location"]["line"]) == ("LogicException", "7", 1)
    assert base64.b64decode(own["message"]["base64"]) == b"bad \xff"
    assert frames(own) == [(0, "inner", 1), (1, "array_map", None), (2, "outer", 2), (3, "{main}", 3)]
    assert "location" not in internal and frames(internal)[0] == (0, "DateTimeZone::__construct", None)


# Each throws as the page counts: the script's own throws, and the engine's that the page catches.
THROWS = {
    "out of a fiber": "try { (new Fiber(fn () => throw made('start')))->start(); } catch (Exception) {}",
    "after a resume": """$f = new Fiber(function () { Fiber::suspend(); throw made('resume'); }); $f->start();
        try { $f->resume(); } catch (Exception) {}""",
    "thrown into a fiber": """$f = new Fiber(fn () => Fiber::suspend()); $f->start();
        try { $f->throw(made('into')); } catch (Exception) {}""",
    "out of nested fibers": """$f = new Fiber(fn () => (new Fiber(fn () => throw made('inner')))->start());
        try { $f->start(); } catch (Exception) {}""",
    "thrown again by the script": """$f = new Fiber(function () {
            try { throw made('again'); } catch (Exception $e) { $GLOBALS['thrown'][] = 'again'; throw $e; } });
        try { $f->start(); } catch (Exception) {}""",
    "a fiber that threw, resumed": """$f = new Fiber(fn () => throw made('first'));
        try { $f->start(); } catch (Exception) {}
        try { $f->resume(); } catch (FiberError $e) { $thrown[] = $e->getMessage(); }""",
    "from a fiber destroyed": """$f = new Fiber(function () { try { Fiber::suspend(); } finally { throw made('finally'); } });
        $f->start();
        try { unset($f); } catch (Exception) {}
        try { (new Fiber(fn () => 1))->resume(); } catch (FiberError $e) { $thrown[] = $e->getMessage(); }
        try { throw made('later'); } catch (Exception) {}""",
    "from a fiber destroyed and kept": """$f = new Fiber(function () {
            try { Fiber::suspend(); } finally { $GLOBALS['kept'] = Fiber::getCurrent(); throw made('finally'); } });
        $f->start();
        try { unset($f); } catch (Exception) {}
        try { $kept->resume(); } catch (FiberError $e) { $thrown[] = $e->getMessage(); }""",
    "out of a generator": """function numbers() { yield 1; throw made('generator'); }
        try { foreach (numbers() as $n); } catch (Exception) {}""",
    "out of a callback": "try { array_map(fn () => throw made('callback'), [1]); } catch (Exception) {}",
}


@pytest.mark.parametrize("engine", ENGINES)
def test_each_throw_is_reported_once(start, engine):
    site = start(inspector=True, ini=ENGINES[engine])
    reported, thrown = {}, {}
    for name, code in THROWS.items():
        page = site.inspect(f"""function made($message) {{ $GLOBALS['thrown'][] = $message; return new Exception($message); }}
            $thrown = []; {code} echo json_encode($thrown);""")
        reported[name] = [event["message"] for event in events(page.report, "exception")]
        thrown[name] = json.loads(page.text)
    assert reported == thrown


def test_a_flood_of_errors_leaves_room_for_the_closing_reports(start):
    site = start(inspector=True)
    site.daemon.freeze()
    page = site.get(site.script("for ($i = 0; $i < 80000; $i++) @$undefined; echo 'page';"), **site.inspected)
    failures = [line for line in site.log("WARNING") if "queue full" in line]
    assert (page.text, failures) == ("page", ["Failed to send LUMO_ERROR: yent-rpc queue full"])


@pytest.mark.parametrize("setting, error_frames, exception_frames, has_body", [
    ("max_backtrace_frames=2", [2], [4], True),
    ("collect_errors=0", [], [4], True),
    ("collect_exceptions=0", [5], [], True),
    ("collect_backtrace.errors_warnings=0", [0], [4], True),
    ("collect_backtrace.exceptions=0", [5], [0], True),
    ("collect_raw_output=0", [5], [4], False),
])
def test_settings_limit_what_is_collected(site, setting, error_frames, exception_frames, has_body):
    site.write(f"{setting}/.user.ini", f"orvane.lumo.{setting}")
    site.write(f"{setting}/index.php", "<?php " + TROUBLE)
    report = site.visit(f"/{setting}/index.php", variables={"DOCUMENT_ROOT": str(site.root)}, **site.inspected).report
    first = [[len(frames(event)) for event in events(report, kind)[:1]] for kind in ("error", "exception")]
    assert first == [error_frames, exception_frames]
    assert ("body" in report.one("rshutdown_data")["response"]) == has_body


# Each page sets its headers in its own way; what it prints once they have gone out is the truth.
HEADERS = {
    "spaces around a value": "header('X-A:   value-a  '); header('X-B:b'); header('X-C:');",
    "replaced, added and removed": """header('X-A: 1'); header('X-A: 2'); header('X-B: 1'); header('X-B: 2', false);
        header('X-C: 1'); header_remove('X-C');""",
    "the engine's own removed": "header_remove('X-Powered-By'); header('Content-Type: text/plain');",
    "a cookie and a session": """setcookie('a', 'b'); session_save_path(sys_get_temp_dir()); session_start();
        header_remove('Cache-Control');""",
    "none but the engine's": "",
    "the page's output buffered": "ob_start(); header('X-A: 1'); echo 'x'; header('X-A: 2'); ob_end_clean();",
}


def lowered(headers):
    return [[name.lower(), value] for name, value in headers]


@pytest.mark.parametrize("sapi", SERVERS)
def test_response_headers_are_reported_as_they_went_out(start, sapi):
    site = start(sapi, inspector=True)
    for name, code in HEADERS.items():
        page = site.inspect(code + " echo ' '; flush(); echo json_encode(headers_list());")
        sent = [[part.strip() for part in line.split(":", 1)] for line in json.loads(page.text)]
        reported = [[element["name"], element["value"]["string_value"]]
                    for element in page.report.one("rshutdown_data")["response"]["headers"]["elements"]]
        assert reported == sent, name
        assert any(header == "X-Powered-By" for header, _ in sent) == ("X-Powered-By" not in code), name
        # Web servers add their own, and may spell a name otherwise.
        assert [header for header in lowered(page.headers) if header in lowered(sent)] == lowered(sent), name

@pytest.mark.parametrize("sapi", ["fpm", "apache", "builtin"])
def test_request_and_response_are_copied_also_after_a_restart(start, sapi):
    site = start(sapi, inspector=True, ini={"session.auto_start": 1, "session.save_path": ""})
    site.write("plugins/lumo.php", """<?php
        (new LumoPlugin('p', true))->traceFunction('f', fn ($call, &$storage) => $storage = ['k' => [1]], null);""")
    for restart in range(1 if sapi == "builtin" else 2):
        if restart:
            site.server.reload()
        page = site.run("""function f() { try { throw new Exception; } catch (Exception) { @$none->x; } } f();
            session_destroy(); setcookie('same', '1'); setcookie('new', '2');
            header('Content-Type: text/x-page'); http_response_code(201); echo file_get_contents('php://input');""",
            f"lumotok={site.token}", method="POST", body=b"a=1&b[]=2",
            headers={"Content-Type": "application/x-www-form-urlencoded", "X-Some-Name": "v", "Cookie": "same=1"})
        assert page.text == "a=1&b[]=2"
        assert [cookie.split("=")[0] for cookie in page.header("Set-Cookie")] == ["PHPSESSID", "lumotok", "same", "new"]

        details, outcome = page.report.one("rinit_data"), page.report.one("rshutdown_data")
        assert plain(details["request"]["headers"])["X-Some-Name"] == "v"
        assert base64.b64decode(details["request"]["post_data"]["body"]) == page.body
        assert plain(details["super_globals"])["_POST"] == {"a": "1", "b": {0: "2"}}
        assert outcome["response"]["status"] == 201
        assert plain(outcome["response"]["headers"])["Content-type"].strip().startswith("text/x-page")
        assert base64.b64decode(outcome["response"]["body"]["body"]) == page.body
        assert plain(outcome["cookie_changes"]) == {"_COOKIE": {"lumotok": site.token, "new": "2"}}
        assert events(page.report, "error") and events(page.report, "exception")
        assert page.report.all("storage") and functions(page.report)["f"][0] == 1

    put = site.inspect("session_destroy(); echo json_encode(request_parse_body()[0]);", method="PUT", body=b"a=1",
                       headers={"Content-Type": "application/x-www-form-urlencoded"})
    assert (put.text, put.report.one("rinit_data")["request"]["post_data"]["body"]) == ('{"a":"1"}', "YT0x")

    details = site.inspect("session_destroy();").report.one("rinit_data")
    assert "post_data" not in details["request"]
    assert set(plain(details["super_globals"])) == {"_COOKIE", "_ENV", "_FILES", "_GET", "_REQUEST", "_SERVER"}


@pytest.mark.parametrize("sapi", ["fpm", "apache"])
def test_large_bodies_are_cut_only_for_the_daemon(start, sapi):
    site = start(sapi, inspector=True, ini={"post_max_size": "32M", "memory_limit": "8M"})
    body = b"0123456789" * (2 * MIB)
    page = site.inspect("fpassthru(fopen('php://input', 'r'));", method="POST", body=body,
                        headers={"Content-Type": "application/octet-stream"})
    sent, answered = page.report.one("rinit_data")["request"]["post_data"], page.report.one("rshutdown_data")["response"]
    # As a list, so that a failure does not print them.
    assert [page.body == body, sent["body"].encode() == body[:16 * MIB] + b"...cut...",
            base64.b64decode(answered["body"]["body"]) == body[:16 * MIB]] == [True] * 3
    assert sent["content_length"] == len(body)
