"""The settings as the page about them describes them, and what a change with ini_set does during a request."""

import json
import re

import pytest
from harness import ROOT, Site
from sql_lab import SQLITE, SQLITE_MODULES

LONG = "str_repeat('x', 5000)"


@pytest.fixture(scope="module")
def site():
    with Site(modules=SQLITE_MODULES, inspector=True) as started:
        yield started


def documented():
    """(name, default as ini_get gives it, scope) of each row of the page's tables. A default told in words is
    an empty setting."""
    rows = re.findall(r"^\| `([a-z_.]+)` \| (.*?) \|\s*(system)?\s*\|", (ROOT / "docs/settings.md").read_text(), re.M)
    return [(name, default.strip("`") if re.fullmatch(r"`[^`]*`", default) else "", scope or "all")
            for name, default, scope in rows]


def test_the_settings_page_matches_the_extension():
    rows = documented()
    changed = {name: "1" if default == "0" else "0" for name, default, _ in rows}
    # Without the harness's own settings, which would hide the defaults.
    ini = {f"orvane.{name}": None for name in ("daemon_uri", "cache_dir", "log_file")}
    with Site(ini=ini, daemon=False) as bare:
        page = bare.get(bare.script(f"""$found = [];
            foreach (json_decode('{json.dumps(changed)}', true) as $name => $value) {{
                $default = ini_get("orvane.$name");
                $taken = ini_set("orvane.$name", $value) !== false && ini_get("orvane.$name") === $value;
                $found[$name] = [$default, $taken ? 'all' : 'system'];
            }}
            echo json_encode([$found, array_keys(ini_get_all('orvane'))]);"""))
    found, registered = json.loads(page.text)
    assert {name: (default, scope) for name, default, scope in rows} == {
        name: tuple(value) for name, value in found.items()}
    assert sorted(f"orvane.{name}" for name, _, _ in rows) == sorted(registered)


def sql_texts(report):
    return [query["text"] for query in report.one("sql_queries")["queries"]]


def sql_backtraces(report):
    return ["backtrace" in query for query in report.one("sql_queries")["queries"]]


def errors(report):
    return [data["error"]["message"] for data in report.all("error_data") if "error" in data]


def exceptions(report):
    return [data["exception"]["class_name"] for data in report.all("error_data") if "exception" in data]


def body(report):
    return "body" in report.one("rshutdown_data")["response"]


def off(name):
    return f"ini_set('orvane.lumo.{name}', '0');"


def on(name):
    return f"ini_set('orvane.lumo.{name}', '1');"


# Each page changes one setting between the things it does; None in place of a php.ini setting is the default.
CASES = {
    "the bound value limit": (None, SQLITE + f"""$select = $db->prepare('SELECT ?'); $select->execute([{LONG}]);
        ini_set('orvane.lumo.max_bound_value_size', '0'); $select->execute([{LONG}]);
        $select->bindValue(1, {LONG}); ini_set('orvane.lumo.max_bound_value_size', '2'); $select->execute();""",
        # PDO's values are read once the statement has run.
        sql_texts, [f"SELECT '{'x' * 1015}...cut...'", f"SELECT '{'x' * 7}...cut...'", f"SELECT '{'x' * 2039}...cut...'"]),
    "statements": (None, SQLITE + f"""$db->exec('SELECT 1'); {off('collect_sql')} $db->exec('SELECT 2');
        $db->prepare('SELECT 3')->execute(); {on('collect_sql')} $db->exec('SELECT 4');""",
        sql_texts, ["SELECT 1", "SELECT 4"]),
    "statements on a connection opened while they were off": (None, f"""{off('collect_sql')} {SQLITE}
        {on('collect_sql')} $db->exec('SELECT 1'); (new PDO('sqlite::memory:'))->exec('SELECT 2');""",
        sql_texts, ["SELECT 2"]),
    "statements turned on after the start": ("collect_sql=0", SQLITE + f"""{on('collect_sql')} $db->exec('SELECT 1');""",
        lambda report: report.all("sql_queries"), []),
    "backtraces of statements": (None, SQLITE + f"""$db->exec('SELECT 1');
        {off('collect_backtrace.sql_queries')} $db->exec('SELECT 2');
        {on('collect_backtrace.sql_queries')} $db->exec('SELECT 3');""", sql_backtraces, [True, False, True]),
    "errors": (None, f"""trigger_error('a'); {off('collect_errors')} trigger_error('b');
        {on('collect_errors')} trigger_error('c');""", errors, ["a", "c"]),
    "errors turned on after the start": ("collect_errors=0", f"trigger_error('a'); {on('collect_errors')} trigger_error('b');",
        errors, ["b"]),
    "exceptions": (None, f"""try {{ throw new LogicException; }} catch (Exception) {{}} {off('collect_exceptions')}
        try {{ throw new RangeException; }} catch (Exception) {{}} {on('collect_exceptions')}
        try {{ throw new DomainException; }} catch (Exception) {{}}""", exceptions, ["LogicException", "DomainException"]),
    "the body turned off after output": (None, f"echo 'page'; {off('collect_raw_output')}", body, False),
    "the body turned off and on around output": (None, f"{off('collect_raw_output')} echo 'page'; {on('collect_raw_output')}",
        body, False),
    "the body turned off and on before output": (None, f"{off('collect_raw_output')} {on('collect_raw_output')} echo 'page';",
        body, True),
    "the body turned on after the start": ("collect_raw_output=0", f"{on('collect_raw_output')} echo 'page';", body, False),
}


@pytest.mark.parametrize("name", CASES)
def test_a_change_during_the_request_acts_from_the_next_use(site, name):
    setting, code, seen, expected = CASES[name]
    folder = re.sub(r"\W", "-", name)
    site.write(f"{folder}/.user.ini", f"orvane.lumo.{setting}" if setting else "")
    site.write(f"{folder}/index.php", "<?php " + code)
    page = site.visit(f"/{folder}/index.php", variables={"DOCUMENT_ROOT": str(site.root)}, **site.inspected)
    assert "Warning" not in page.text and "Fatal" not in page.text, page.text
    assert seen(page.report) == expected
