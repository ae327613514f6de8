"""The page is the same with and without the extension, whatever watches it, and the worker goes on."""

import dataclasses
import getpass
import re
from typing import Callable

import pytest
from awkward import ENDLESS, ENGINES, NAMES, SCRIPTS, UNNAMED_GLOBALS
from harness import plain
from harness.rules import monitoring, rule


@dataclasses.dataclass
class Watcher:
    """One way of having the extension watch every request."""

    # Asserts on the report of any request that calls strrev() and a function named probe().
    check: Callable
    # For the Site.
    options: dict = dataclasses.field(default_factory=dict)
    # Given the started site, the arguments of each request.
    prepare: Callable = lambda site: {}


def only_start_and_end(report):
    assert report.methods == ["PhpService/RequestStart", "PhpService/RequestEnd"]


def calls_and_storage(report):
    assert {"probe", "strrev"} <= {function["full_name"] for function in report.one("functions")["functions"]}
    assert report.all("storage")[-1]["data"] == [{"key": "calls", "rows": ['"probe"']}]


def trace_every_function(site):
    names = {name for script in [*SCRIPTS.values(), ENDLESS, PROBE] for name in re.findall(r"function &?(\w+)\(", script)}
    classes = {name for script in SCRIPTS.values() for name in re.findall(r"class (\w+) ", script)}
    names |= {f"{owner}::{name}" for owner in classes for name in names}
    names |= {f"{site.root}/{script}.php:{line}".replace(" ", "-") for script in SCRIPTS for line in range(1, 12)}
    site.write("plugins/lumo.php", """<?php
        $plugin = new LumoPlugin('all', true);
        foreach (explode(' ', "%s") as $name) {
            $plugin->traceFunction($name, fn ($call) => count($call['functionArgs']), function ($call, &$storage) {
                if (!$call['timesCalled']) $storage['calls'][] = $call['functionName'];
            });
        }""" % " ".join(names))
    return site.inspected


def probe_is_traced(report):
    assert {"probe", "strrev"} <= {record["function"]["name"] for record in report.trace if "function" in record}


RECORD_EVERYTHING = {
    "ini": {"orvane.codetracing.enable_request": 1, "orvane.codetracing.max_freq": 0,
            "orvane.codetracing.buffer_size": "1M"},
    "config": {"codetracing": {"functions": [".*"]}},
}
DUMP_DATA = {"method": "POST", "headers": {"Content-Type": "application/x-www-form-urlencoded"}, "body": b"dump_data=1"}


def probe_is_reported(report):
    events = [event for event in report.messages("MonitorService/Notify") if event["rule_name"] == "always"]
    assert [event["slow_function_exec"]["function"]["name"] for event in events] == ["strrev", "probe"]


EVERY_RULE = monitoring(
    rule("function-slow-exec", "timed", ".*", threshold=500), rule("function-error", match=".*"),
    rule("function-slow-exec", "always", r"strrev|probe|work|deep|dive|fail|secret|extra|numbers|again|Magic::.*|.*:\d+"),
    rule("request-slow-exec"), rule("request-high-mem-usage"), rule("php-error", mask=32767),
    rule("custom", "Custom Event"))

WATCHERS = {
    "recorded": Watcher(probe_is_traced, RECORD_EVERYTHING, lambda site: DUMP_DATA),
    "inspector": Watcher(calls_and_storage, {"inspector": True}, trace_every_function),
    "idle": Watcher(only_start_and_end),
    "monitor": Watcher(probe_is_reported, {"config": EVERY_RULE}),
}

PROBE = "function probe() { return strrev(getmypid()); } echo probe();"


def page_of(site, response):
    return response.status, response.headers, response.body.replace(bytes(site.root), b"")


def serve(site, name, **request):
    """A script's name is part of its error messages."""
    site.write(f"{name}.php".replace(" ", "-"), "<?php " + SCRIPTS[name])
    return (site.visit if site.daemon.process else site.get)(f"/{name}.php".replace(" ", "-"), **request)


def start_watched(start, watcher, ini):
    site = start(**watcher.options | {"ini": watcher.options.get("ini", {}) | ini})
    return site, watcher.prepare(site)


def assert_undisturbed(site):
    assert '"trace_error"' not in site.daemon.output.read_text()
    assert not [line for line in site.log("ERROR", "WARNING") if any(
        sign in line for sign in ("call stack", "Forced end", "Unexpected", "non-RINIT"))]


@pytest.mark.parametrize("watcher", WATCHERS)
@pytest.mark.parametrize("engine", ENGINES)
def test_page_is_unchanged(start, engine, watcher):
    watcher = WATCHERS[watcher]
    bare = start(ini=ENGINES[engine], extension=False)
    site, request = start_watched(start, watcher, ENGINES[engine])
    probe = site.script(PROBE)
    worker = site.visit(probe, **request).text

    for name in SCRIPTS:
        assert page_of(site, serve(site, name, **request)) == page_of(bare, serve(bare, name)), name
        after = site.visit(probe, **request)
        assert after.text == worker, name
        watcher.check(after.report)

    with site.server.connect() as client:
        client.sendall(site.server.encode(site.script(ENDLESS), **request))
        client.recv(1)
    after = site.visit(probe, **request)
    assert after.text == worker and not (site.root / "not-aborted").exists()
    watcher.check(after.report)
    assert_undisturbed(site)


@pytest.mark.parametrize("watcher", WATCHERS)
def test_preloaded_code_is_watched(start, tmp_path, watcher):
    watcher = WATCHERS[watcher]
    preload = tmp_path / "preload.php"
    preload.write_text("<?php function probe() { return strrev(getmypid()); } probe();")
    ini = ENGINES["jit"] | {"opcache.preload": preload, "opcache.preload_user": getpass.getuser()}
    site, request = start_watched(start, watcher, ini)
    for _ in range(2):
        page = site.run("echo probe();", **request)
        assert page.text.isdigit()
        watcher.check(page.report)
    assert_undisturbed(site)


@pytest.mark.parametrize("watcher", ["recorded", "inspector", "monitor"])
@pytest.mark.parametrize("engine", ["plain", "jit"])
@pytest.mark.parametrize("sapi", ["cgi", "fpm"])
def test_super_globals_are_built_only_for_the_script(start, sapi, engine, watcher):
    watcher = WATCHERS[watcher]
    bare = start(sapi, ini=ENGINES[engine], extension=False)
    site, request = start_watched(lambda **options: start(sapi, **options), watcher, ENGINES[engine])
    probe = "function probe() { return strrev(getmypid()); }"
    for each in (bare, site):
        each.write("names.php", "<?php " + NAMES)
        for name, code in UNNAMED_GLOBALS.items():
            each.write(f"{name}.php".replace(" ", "-"), f"<?php {code} {probe}")
    # The second time from the opcode cache, which then has the engine build what the script names.
    for name in [*UNNAMED_GLOBALS] * 2:
        target = f"/{name}.php".replace(" ", "-")
        page = site.visit(target, **request)
        assert page_of(site, page) == page_of(bare, bare.get(target, **request)), name
        watcher.check(page.report)
        details = page.report.one("rinit_data")
        asked = request.get("method", "GET"), f"http://example.test:80{target}"
        assert (details["request"]["method"], details["request"]["url"]) == asked, name
        sent = plain(details["super_globals"])
        assert sent["_SERVER"]["REQUEST_URI"] == target and isinstance(sent["_REQUEST"], dict), name
        if "headers" in details["request"]:
            assert plain(details["request"]["headers"])["Lumotok"] == site.token
            assert sent["_ENV"]["REQUEST_URI"] == target
    assert_undisturbed(site)
