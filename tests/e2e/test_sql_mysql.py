"""mysqli and PDO's MySQL driver against MariaDB: the report beside what the server's general log received, and the
page beside bare PHP's."""

import re

import pytest
from harness.databases import MariaDB
from sql_cases import Case
from sql_lab import check_report, lab, queries  # noqa: F401 (lab)

PDO_MY = "new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app'"

CASES = {
    # "i" beyond 64 bits goes as its text; "b" as the data sent apart, or else as an empty text.
    "values as mysqlnd sends them": Case("""
        $db = my();
        $db->query('CREATE TEMPORARY TABLE t (n BIGINT UNSIGNED, b LONGBLOB)');
        $insert = $db->prepare('INSERT INTO t VALUES (?, ?)');
        $insert->bind_param('ib', $n, $b);
        [$n, $b] = ['18446744073709551615', null];
        $insert->send_long_data(1, 'file ');
        mysqli_stmt_send_long_data($insert, 1, 'contents');
        $insert->execute();
        $n = 1e19;
        $insert->execute();
        [$n, $b] = [12.9, null];
        $insert->send_long_data(1, 'forgotten');
        $insert->reset();
        $insert->execute();
        [$n, $b] = ['9223372036854775807', 'not sent'];
        $insert->execute();
        [$n, $b] = ['12abc', 'x'];
        $insert->send_long_data(1, 'sent');
        $insert->execute();
        echo json_encode($db->query('SELECT * FROM t')->fetch_all());
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (n BIGINT UNSIGNED, b LONGBLOB)
        1/- INSERT 1: INSERT INTO t VALUES ('18446744073709551615', <blob>)
        1/- INSERT 1: INSERT INTO t VALUES ('1.0E+19', NULL)
        1/- INSERT 1: INSERT INTO t VALUES (12, NULL)
        1/- INSERT 1: INSERT INTO t VALUES ('9223372036854775807', '')
        1/- INSERT 1: INSERT INTO t VALUES (12, <blob>)
        1/- SELECT 5: SELECT * FROM t
        """),

}

# A stand-in for what the report cannot know stands for any literal of the server's log.
STAND_IN = re.compile(r"<blob>|<object [^>]*>")


# The report's own texts for mysqli's autocommit calls, and what mysqlnd sends for them.
OWN_TEXTS = {("BEGIN", "SET autocommit = OFF"): "SET AUTOCOMMIT=0", ("COMMIT", "SET autocommit = ON"): "SET AUTOCOMMIT=1"}


def sent(text):
    parts = STAND_IN.split(text)
    return re.compile("(?:'(?:[^'\\\\]|''|\\\\.)*'|[0-9]+)".join(map(re.escape, parts)), re.S)


def unmatched(report, log):
    """The reported texts that are not, in their order, among what the server received as a query or an
    execution. The server also has statements that a driver sends on its own, and those of transaction calls, which
    the report shows without a text."""
    received = [argument for _, command, argument in log if command in ("Query", "Execute")]
    missing, at = [], 0
    for query in report:
        text = OWN_TEXTS.get((query["type"], query["text"]), query["text"])
        found = next((index for index in range(at, len(received)) if sent(text).fullmatch(received[index])), None)
        if text and found is None:
            missing.append(text)
        elif text:
            at = found + 1
    return missing


@pytest.mark.parametrize("name", CASES)
def test_mysql(lab, name):
    case = CASES[name]
    page = lab.run(case.code)
    report = check_report(page, case)

    # Only a statement that failed before anything was sent is missing from the server's log.
    never_sent = [query["text"] for query in report["queries"] if "once only" in query.get("error", {}).get("message", "")]
    assert unmatched(queries(page), page.received[MariaDB]) == never_sent
    assert lab.site.log("ERROR", "WARNING") == []
