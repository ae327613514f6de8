"""The super globals, and the filter extension's inputs that are taken from the same variables, answer as they
would without the extension, whoever watches the request. The extension reads $_SERVER, $_ENV and $_REQUEST
before the page names them; the engine builds them only for code that names them, which also fills the filter's
own copies of the raw variables."""

import pytest
from awkward import ENGINES
from harness import plain
from harness.rules import monitoring, rule

PROBE = "function probe() { return strrev('x'); }"

# What each page names, or writes, before it calls probe() and asks the filter.
NAMED = {
    "none": "",
    **{name: f"${name};" for name in ("_GET", "_POST", "_COOKIE", "_SERVER", "_ENV", "_REQUEST")},
    # The page's own variables of those names, which the engine puts aside while it builds the super globals.
    "own": "foreach (['_REQUEST', '_SERVER', '_ENV'] as $name) $$name = [new stdClass];",
}

# Each input type, asked for a variable of its own, for HTTP_HOST and PHP_SELF, and for all that it holds.
FILTERED = """
    probe();
    var_dump(gc_status()['roots']);
    foreach (['_REQUEST', '_SERVER', '_ENV'] as $name) echo $name, ' ', gettype($$name ?? null), "\\n";
    foreach (['GET' => 'g', 'POST' => 'p', 'COOKIE' => 'c', 'SERVER' => 'REQUEST_METHOD', 'ENV' => 'PHP_SELF'] as $type => $key) {
        $input = constant("INPUT_$type");
        $all = filter_input_array($input);
        echo $type, ' ', json_encode([filter_input($input, $key), filter_has_var($input, 'HTTP_HOST'),
            filter_input($input, 'PHP_SELF'), $all === null ? null : array_keys($all)], JSON_UNESCAPED_SLASHES), "\\n";
    }
    include 'names.php';"""
# Included after the filter has answered: the super globals, built now if they were not yet.
NAMES = "<?php echo json_encode([array_keys($_SERVER), array_keys($_ENV), $_REQUEST]);"

FORM = {"method": "POST", "headers": {"Content-Type": "application/x-www-form-urlencoded", "Cookie": "c=3"},
        "body": b"p=2"}
QUERY = "?g=1&dump_data=1"


def is_idle(site, report):
    assert report.methods == ["PhpService/RequestStart", "PhpService/RequestEnd"]


def is_monitored(site, report):
    assert [event["rule_name"] for event in report.messages("MonitorService/Notify")] == ["probe"]


def is_traced(site, report):
    assert "probe" in {record["function"]["name"] for record in report.trace if "function" in record}


def is_inspected(site, report):
    assert plain(report.one("rinit_data")["request"]["headers"])["Lumotok"] == site.token


# Each with the options of its site and its check of what reached the daemon.
WATCHERS = {
    "idle": ({}, is_idle),
    "monitored": ({"config": monitoring(rule("function-slow-exec", "probe", "probe"))}, is_monitored),
    "traced": ({"ini": {"orvane.codetracing.enable_request": 1, "orvane.codetracing.max_freq": 0},
                "config": {"codetracing": {"functions": [".*"]}}}, is_traced),
    "inspected": ({"inspector": True}, is_inspected),
}


def page(site, response):
    return response.status, response.headers, response.body.replace(bytes(site.root), b"")


# Where each letter of an order puts its variables of FORM and QUERY.
ORDERED = {"G": {"g": "1", "dump_data": "1"}, "P": {"p": "2"}, "C": {"c": "3"}}


def compare(start, sapi, ini, watcher):
    options, check = WATCHERS[watcher]
    bare = start(sapi, ini=ini, extension=False)
    site = start(sapi, **options | {"ini": options.get("ini", {}) | ini})
    request = FORM | {"headers": FORM["headers"] | getattr(site, "inspected", {"headers": {}})["headers"]}
    for each in (bare, site):
        each.write("names.php", NAMES)
        for name, code in NAMED.items():
            each.write(f"{name}.php", f"<?php {PROBE} {code} {FILTERED}")
    order = ini.get("request_order", ini.get("variables_order", "EGPCS"))
    requested = {key: value for letter in order.upper() for key, value in ORDERED.get(letter, {}).items()}
    # The second time from the opcode cache, if there is one.
    for name in [*NAMED] * 2:
        target = f"/{name}.php{QUERY}"
        response = site.visit(target, **request)
        assert page(site, response) == page(bare, bare.get(target, **request)), name
        check(site, response.report)
        for details in response.report.all("rinit_data"):
            sent = plain(details["super_globals"])
            assert "_REQUEST" not in sent or sent["_REQUEST"] == requested


@pytest.mark.parametrize("watcher", WATCHERS)
@pytest.mark.parametrize(("sapi", "engine"), [("fpm", "plain"), ("fpm", "jit"), ("cgi", "plain"), ("cgi", "jit"),
                                              ("fastcgi", "plain"), ("builtin", "plain"), ("apache", "plain")])
def test_super_globals_and_filter_inputs_are_as_without_us(start, sapi, engine, watcher):
    compare(start, sapi, ENGINES[engine], watcher)


# Without server variables there is no token to find, so that order is only left idle.
@pytest.mark.parametrize("variables_order, request_order, watcher", [
    ("GPCS", "GP", "idle"), ("GPCS", "GP", "inspected"), ("EGPCS", "CGP", "idle"), ("EGPCS", "CGP", "inspected"),
    ("GPC", None, "idle")])
def test_other_orders_of_the_variables(start, variables_order, request_order, watcher):
    ini = {"variables_order": variables_order} | ({"request_order": request_order} if request_order else {})
    compare(start, "fpm", ini, watcher)
