"""The SQL collector, through the real drivers and servers where they can be had."""

import re

import pytest
from harness import plain
from sql_cases import CASES, LIFETIMES, PRELUDE
from sql_lab import HIDDEN, SQLITE, SQLITE_MODULES, check_report, lab, nanoseconds, queries  # noqa: F401 (lab)


def calls(query):
    """Each frame's name and arguments."""
    functions = (frame["function"] for frame in query["backtrace"]["frames"])
    return [(function["name"], list(plain(function["arguments"]).values())) for function in functions]


@pytest.mark.parametrize("name", CASES)
def test_driver(lab, name):
    case = CASES[name]
    page = lab.run(case.code)
    report = check_report(page, case)
    connections = "\n".join(f"{entry['id']} {entry['driver']} {entry.get('dsn', '-')}" for entry in report["connections"])
    for constant, value in page.constants.items():
        connections = connections.replace(value, constant)
    assert case.connections in (None, connections.splitlines())
    assert lab.site.log("ERROR", "WARNING") == case.errors
    assert "hunter2" not in str(report) + lab.site.log_file.read_text(errors="replace")


@pytest.mark.parametrize("name", LIFETIMES)
def test_nothing_is_kept_alive(lab, name):
    page = lab.run(LIFETIMES[name])
    assert "Uncaught" not in page.text and queries(page)


def test_first_execution_has_the_time_of_preparing(lab):
    first, second, slow = queries(lab.run("""
        $db = new SQLite3(':memory:');
        $db->setAuthorizer(fn () => (int) usleep(50000));
        $select = $db->prepare('SELECT 1');
        $db->setAuthorizer(null);
        $select->execute();
        $started = hrtime(true);
        $select->execute();
        $db->createFunction('nap', 'usleep');
        $db->exec('SELECT nap(20000), ' . (hrtime(true) - $started));"""))
    assert nanoseconds(first) >= 50_000_000 and nanoseconds(slow) >= 20_000_000
    assert 0 < nanoseconds(second) <= int(slow["text"].split()[-1])


def test_backtrace_has_the_arguments_and_runs_no_code(lab):
    page = lab.run(SQLITE + """
        class Lazy implements JsonSerializable { function jsonSerialize(): mixed { return print 'called'; } }
        class Cart { public $items = [1]; private $hidden = 2; }
        function save($db, &$id, ...$rest) { $db->exec("SELECT $id"); $id++; $db->exec("SELECT $id"); }
        $id = -5;
        save($db, $id, null, true, 1.5, "\\xff", ['a' => [7 => 'b']], new Cart, new Lazy, (object) ['in' => new Lazy]);""")
    rest = [None, True, 1.5, b"\xff", {"a": {7: "b"}}, ("json", '{"items":[1]}'), HIDDEN, HIDDEN]
    assert [calls(query) for query in queries(page)] == [
        [("PDO::exec", [f"SELECT {id}"]), ("save", [HIDDEN, id, *rest]), ("{main}", [])] for id in (-5, -4)]
    internal, user, _ = queries(page)[0]["backtrace"]["frames"]
    assert "location" not in internal["function"] and user["index"] == 1
    assert user["function"]["location"]["line"] == PRELUDE.count("\n") + 4


def test_no_password_in_a_backtrace(lab):
    page = lab.run("""
        function run($db, ...$arguments) { $db->exec('SELECT 1'); }
        function login($db, $dbPassword, #[SensitiveParameter] $key) { run($db); }
        $db = new PDO('sqlite::memory:', 'app', 'hunter2');
        attempt(fn () => PDO::connect('mysql:unix_socket=/missing;password=hunter3'));
        run($db, 'kept', 'is hunter2!', ['x' => 'hunter3', 'hunter2' => 1, 'y' => 'kept'], (object) ['z' => 'hunter2']);
        run($db, ['db' => ['PASSWORD' => 'hunter4', 'user' => 'kept']], (object) ['pwd' => 'hunter4']);
        login($db, 'hunter5', 'hunter6');
        run($db, 'kept', 'hunter/7', (object) ['z' => 'hunter/7']);
        run($db, 'kept', password: 'hunter8', user: 'kept');
        oci_connect('app', 'hunter/7');""")
    assert "hunter" not in str(queries(page))
    assert [str(calls(query)).count("kept") for query in queries(page)] == [2, 1, 0, 1, 2]
    named = queries(page)[4]["backtrace"]["frames"][1]["function"]["arguments"]
    assert list(plain(named)) == [0, 1, "password", "user"]


def test_huge_arguments_and_deep_stacks_are_cut(lab):
    shallow, deep = queries(lab.run(SQLITE + """
        $tree = [str_repeat('x', 100000)];
        for ($i = 0; $i < 40; $i++) $tree = [$tree, $tree, $tree];
        $ring = new stdClass;
        $ring->next = $ring;
        function descend($depth, $db, ...$data) { $depth ? descend($depth - 1, $db, ...$data) : $db->exec('SELECT 1'); }
        descend(0, $db, range(1, 100000), str_repeat('y', 100000), $ring, (object) $tree, ...range(1, 100));
        descend(1000, $db, $tree, [str_repeat('k', 100000) => 1], 'last');"""))
    _, _, numbers, long, ring, large, *_, last = calls(shallow)[1][1]
    assert list(numbers.values())[-1] == last == "...cut..." and re.fullmatch(r"y+\.\.\.cut\.\.\.", long)
    assert ring == large == HIDDEN
    assert len(calls(deep)) == 256 and calls(deep)[-1][1][-1] == "last" and len(str(calls(deep))) < 50_000


def test_report_of_a_runaway_page_is_bounded_and_arrives(start):
    # The script's error handler must not hear of what the report left out.
    ini = {"orvane.lumo.collect_backtrace.sql_queries": 0, "orvane.use_php_error_log": 1}
    site = start(modules=SQLITE_MODULES, inspector=True, ini=ini)
    page = site.inspect(SQLITE + """
        set_error_handler(function ($type, $message) { echo $message; return true; });
        for ($i = 0; $i < 100; $i++) $db->exec(str_pad('SELECT 1', 1 << 20));
        for ($i = 0; $i < 100000; $i++) $db->exec('SELECT 1');""")
    assert page.text == ""
    texts = [query["text"] for query in queries(page)]
    assert len(texts) == 100_000 and len(texts[15]) == 1 << 20 and texts[16].endswith("...cut...")
    assert "backtrace" not in queries(page)[0]
    assert "The SQL report is full: 100 statements left out" in site.log("INFO")


def test_backtraces_thin_out_as_the_report_fills(start):
    site = start(modules=SQLITE_MODULES, inspector=True)
    name = "f" * 4000
    page = site.inspect(SQLITE + f"""
        function {name}($db, $depth) {{ $depth ? {name}($db, $depth - 1) : $db->exec('SELECT 1'); }}
        for ($i = 0; $i < 20; $i++) {name}($db, 300);""")
    tops = [query["backtrace"]["frames"][0]["function"] if "backtrace" in query else None for query in queries(page)]
    assert "arguments" in tops[0] and tops[12] == {"name": "PDO::exec"} and tops[19] is None


@pytest.mark.parametrize("size, shown", [(0, 16), (-1, 1024), (2, 2048)])
def test_bound_value_limit(start, size, shown):
    site = start(modules=SQLITE_MODULES, inspector=True, ini={"orvane.lumo.max_bound_value_size": size})
    page = site.inspect(SQLITE + "$db->prepare('SELECT ?')->execute([str_repeat('x', 5000)]);")
    assert queries(page)[0]["text"] == f"SELECT '{'x' * (shown - 9)}...cut...'"


def test_only_an_inspected_request_with_statements_is_reported(start):
    site = start(modules=SQLITE_MODULES, inspector=True, ini={"orvane.log_verbosity_level": 3})
    code = SQLITE + "$db->exec('SELECT 1');"
    assert not site.run(code).report.all("sql_queries") and not site.inspect(code, method="HEAD").report.all("sql_queries")
    assert not [line for line in site.log() if "handler created" in line]
    assert not site.inspect(SQLITE).report.all("sql_queries")
    assert queries(site.inspect(code, headers={"Lumo-Disable": "1"}))

    site = start(modules=SQLITE_MODULES, inspector=True, ini={"orvane.lumo.collect_sql": 0})
    assert not site.inspect(code).report.all("sql_queries")
