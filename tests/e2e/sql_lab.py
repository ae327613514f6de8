"""The SQL tests' lab: an inspected site beside a bare one, and the database servers, with what each received."""

import contextlib
import re

import pytest
from harness import BUILD, Site, plain
from harness.databases import MariaDB, PostgreSQL
from sql_cases import PRELUDE

MODULES = ["pdo", "mysqlnd", "mysqli", "pdo_mysql", "pdo_pgsql", "pdo_sqlite", "pgsql", "sqlite3",
           BUILD / "libfake_drivers.so"]
SQLITE_MODULES = ["pdo", "pdo_sqlite"]
HIDDEN = ("json", "{}")
SQLITE = "$db = new PDO('sqlite::memory:');"


class Lab:
    """An inspected site, one whose log also goes to PHP's error log, a bare one, and the servers, which start when a
    page first needs them."""

    def __init__(self, stack):
        self.stack, self.servers = stack, {}
        # Without rules, monitoring would add its complaint to the log.
        ini = {"orvane.log_verbosity_level": 4, "orvane.monitor.enable": 0}
        self.site = stack.enter_context(Site(modules=MODULES, inspector=True, ini=ini))
        # Where a warning or error that we log would become the script's own.
        self.logged = stack.enter_context(Site(modules=MODULES, inspector=True, ini=ini | {"orvane.use_php_error_log": 1}))
        self.bare = stack.enter_context(Site(modules=MODULES, extension=False))

    def server(self, kind):
        if kind not in self.servers:
            self.servers[kind] = self.stack.enter_context(kind())
        return self.servers[kind]

    def run(self, code):
        """Also checks that the page is the same without the extension. The constants are the page's own."""
        constants = {}
        if re.search(r"SOCKET|\bmy\(", code):
            constants["SOCKET"] = str(self.server(MariaDB).socket)
        if re.search(r"PG_HOST|\bpg\(", code):
            constants["PG_HOST"] = str(self.server(PostgreSQL).directory)
        code = "".join(f"const {name} = '{value}';" for name, value in constants.items()) + PRELUDE + code
        for site in self.site, self.logged, self.bare:
            site.write("page.php", "<?php " + code)
        self.site.log_file.write_text("")
        expected = self.bare.get("/page.php").body.replace(bytes(self.bare.root), b"")
        logged = self.logged.visit("/page.php", **self.logged.inspected)
        assert logged.body.replace(bytes(self.logged.root), b"") == expected
        marks = {kind: server.mark() for kind, server in self.servers.items()}
        page = self.site.visit("/page.php", **self.site.inspected)
        assert page.body.replace(bytes(self.site.root), b"") == expected
        page.constants = constants
        # What each server received from the inspected page.
        page.received = {kind: server.received(marks[kind]) for kind, server in self.servers.items()}
        return page


@pytest.fixture(scope="module")
def lab():
    with contextlib.ExitStack() as stack:
        yield Lab(stack)


def text(field):
    return field if isinstance(field, str) else plain({"string_value": field}).decode(errors="backslashreplace")


def statement_line(query):
    line = "{}/{} {} {}: {}".format(query.get("connection_id", "-"), query.get("transaction_id", "-"), query["type"],
                                    query.get("affected_rows", "-"), text(query["text"]))
    outcome = {"SUCCESS": "", "UNKNOWN": " ??", "ERROR": " !! " + query.get("error", {}).get("message", "").strip()}
    return (line + outcome[query["status"]] + " ~" * query["flags"]).strip()


def assert_statements(report, statements):
    """`statements` holds a line for each, in which one that ends in "..." leaves a server's own wording open."""
    lines = [statement_line(query) for query in report["queries"]]
    expected = [line.strip() for line in statements.strip().splitlines()]
    for index, (line, wanted) in enumerate(zip(lines, expected)):
        if wanted.endswith("...") and line.startswith(wanted[:-3]):
            lines[index] = wanted
    assert lines == expected, "\n".join(lines)


def check_report(page, case):
    """Holds the report's statements and transactions against the case's, and returns the report."""
    assert "Fatal error" not in page.text
    report = page.report.one("sql_queries")
    assert_statements(report, case.statements)
    transactions = {entry["id"]: entry["affected_rows"] for entry in report["transactions"]}
    assert transactions == case.transactions, transactions
    # A transaction's time is that of its statements, also of those whose outcome came later.
    for entry in report["transactions"]:
        own = [query for query in report["queries"] if query.get("transaction_id") == entry["id"]]
        assert nanoseconds(entry) == sum(map(nanoseconds, own)) > 0
    return report


def nanoseconds(record):
    return record["duration"]["seconds"] * 10**9 + record["duration"]["nanos"]


def queries(page):
    return page.report.one("sql_queries")["queries"]
