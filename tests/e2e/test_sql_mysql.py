"""mysqli and PDO's MySQL driver against MariaDB: the report beside what the server's general log received, and the
page beside bare PHP's."""

import dataclasses
import re

import pytest
from harness.databases import MariaDB
from sql_cases import Case
from sql_lab import check_report, lab, queries  # noqa: F401 (lab)

@dataclasses.dataclass
class MyCase(Case):
    # The page's output, which shows what the server did.
    output: str = ""


PDO_MY = "new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app'"

CASES = {
    # Each object is turned into its text by the driver alone, which may run queries of its own meanwhile.
    "bound objects run none of the script's code": Case(r"""
        class Counted { public $calls = 0; function __toString(): string { return 'v' . ++$this->calls; } }
        class Once { public $calls = 0; function __toString(): string { if ($this->calls++) throw new RuntimeException('once only'); return 'first'; } }
        class Asking { function __construct(public mysqli $db) {} function __toString(): string { return $this->db->query('SELECT 7')->fetch_row()[0]; } }
        $db = my();
        $db->query('CREATE TEMPORARY TABLE t (a TEXT)');
        $counted = new Counted;
        $insert = $db->prepare('INSERT INTO t VALUES (?)');
        $insert->bind_param('s', $counted);
        $insert->execute();
        $insert->execute([$counted]);
        $db->execute_query('INSERT INTO t VALUES (?)', [$counted]);
        $once = new Once;
        $insert->bind_param('i', $once);
        $insert->execute();
        $insert->bind_param('s', $once);
        $insert->execute();
        attempt(fn () => $insert->execute());
        $select = $db->prepare('SELECT ?');
        $select->bind_param('s', $asking);
        $asking = new Asking($db);
        $select->execute();
        var_dump($select->get_result()->fetch_row(), $db->errno);
        echo $counted->calls, $once->calls, json_encode($db->query('SELECT a FROM t')->fetch_all());
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a TEXT)
        1/- INSERT 1: INSERT INTO t VALUES (<object Counted>)
        1/- INSERT 1: INSERT INTO t VALUES (<object Counted>)
        1/- INSERT 1: INSERT INTO t VALUES (<object Counted>)
        1/- INSERT 1: INSERT INTO t VALUES (1)
        1/- INSERT 1: INSERT INTO t VALUES (<object Once>)
        1/- INSERT -: INSERT INTO t VALUES (<object Once>) !! once only
        1/- SELECT 1: SELECT 7
        1/- SELECT -: SELECT <object Asking>
        1/- SELECT 5: SELECT a FROM t
        """),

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

    # A backslash is an ordinary byte in that mode, so the placeholders after 'C:\' count, and a quote in a
    # value is doubled.
    "NO_BACKSLASH_ESCAPES": Case(r"""
        $db = my();
        $db->query("SET sql_mode = 'NO_BACKSLASH_ESCAPES'");
        $select = $db->prepare("SELECT 'C:\\', ?, ?");
        $select->bind_param('ss', $quote, $slash);
        [$quote, $slash] = ["it's", 'a\\b'];
        $select->execute();
        var_dump($select->get_result()->fetch_row());
        $db->execute_query("SELECT 'D:\\', ?", ["o'k"]);
        $db->query("SET sql_mode = ''");
        $db->execute_query("SELECT 'E:\\\\', ?", ["o'k\\"]);
        $pdo = """ + PDO_MY + r""");
        $pdo->exec("SET sql_mode = 'NO_BACKSLASH_ESCAPES'");
        $emulated = $pdo->prepare("SELECT 'C:\\', ?");
        $emulated->execute(["it's \\"]);
        $pdo->setAttribute(PDO::ATTR_EMULATE_PREPARES, false);
        $native = $pdo->prepare("SELECT 'C:\\', ?");
        $native->execute(["it's \\"]);
        var_dump($emulated->fetchAll(PDO::FETCH_NUM), $native->fetchAll(PDO::FETCH_NUM));
        """, r"""
        1/- OTHER 0: SET sql_mode = 'NO_BACKSLASH_ESCAPES'
        1/- SELECT -: SELECT 'C:\', 'it''s', 'a\b'
        1/- SELECT 1: SELECT 'D:\', 'o''k'
        1/- OTHER 0: SET sql_mode = ''
        1/- SELECT 1: SELECT 'E:\\', 'o\'k\\'
        2/- OTHER 0: SET sql_mode = 'NO_BACKSLASH_ESCAPES'
        2/- SELECT 1: SELECT 'C:\', 'it''s \'
        2/- SELECT 1: SELECT 'C:\', 'it''s \'
        """),

    # A statement of a multi-query after the first fails only when the page asks for its result.
    "multi-queries whose later statement fails": Case("""
        mysqli_report(MYSQLI_REPORT_OFF);
        $db = my();
        var_dump($db->multi_query('SELECT 1; SELECT * FROM missing; SELECT 3'));
        do { if ($result = $db->store_result()) $result->free(); } while ($db->next_result());
        var_dump($db->errno);
        mysqli_multi_query($db, 'DO 1; DO 2');
        while (mysqli_next_result($db));
        mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_STRICT);
        $db->multi_query('DO 3; DO * FROM missing');
        attempt(fn () => $db->next_result());
        var_dump($db->next_result());
        $db->query('DO 4');
        """, """
        1/- OTHER -: SELECT 1; SELECT * FROM missing; SELECT 3 !! Table 'shop.missing' doesn't exist
        1/- OTHER 0: DO 1; DO 2
        1/- OTHER 0: DO 3; DO * FROM missing !! You have an error in your SQL syntax; ...
        1/- OTHER 0: DO 4
        """),

    # The server commits before DDL, but for temporary tables and for a text that it cannot read; autocommit is
    # followed whoever sets it.
    "mysqli implicit commits and autocommit texts": Case("""
        $db = my();
        $db->query('CREATE TEMPORARY TABLE t (a INT)');
        $db->begin_transaction();
        $db->query('INSERT INTO t VALUES (1)');
        $db->query('CREATE TABLE IF NOT EXISTS u (a INT)');
        $db->query('INSERT INTO t VALUES (2)');
        $db->rollback();
        $db->query('SET autocommit = 0');
        $db->query('INSERT INTO t VALUES (3)');
        $db->query('/* cleanup */ DROP TABLE u');
        $db->query('INSERT INTO t VALUES (4)');
        $db->query('ROLLBACK');
        $db->query('DROP TEMPORARY TABLE IF EXISTS v');
        $db->query('INSERT INTO t VALUES (5)');
        $db->query('SET @@autocommit := 1');
        $db->query('INSERT INTO t VALUES (6)');
        $db->begin_transaction();
        $db->query('INSERT INTO t VALUES (7)');
        attempt(fn () => $db->query('CREATE TEMPORARY TABLE t (a INT)'));
        attempt(fn () => $db->query('CREATE TABLE (a INT'));
        $db->query('INSERT INTO t VALUES (8)');
        attempt(fn () => $db->query('DROP TABLE missing'));
        $db->rollback();
        echo json_encode($db->query('SELECT a FROM t')->fetch_all());
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 BEGIN -:
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/- CREATE 0: CREATE TABLE IF NOT EXISTS u (a INT)
        1/- INSERT 1: INSERT INTO t VALUES (2)
        1/- ROLLBACK -:
        1/- OTHER 0: SET autocommit = 0
        1/2 INSERT 1: INSERT INTO t VALUES (3)
        1/- DROP 0: /* cleanup */ DROP TABLE u
        1/3 INSERT 1: INSERT INTO t VALUES (4)
        1/3 ROLLBACK 0: ROLLBACK
        1/- DROP 0: DROP TEMPORARY TABLE IF EXISTS v
        1/4 INSERT 1: INSERT INTO t VALUES (5)
        1/- OTHER 0: SET @@autocommit := 1
        1/- INSERT 1: INSERT INTO t VALUES (6)
        1/5 BEGIN -:
        1/5 INSERT 1: INSERT INTO t VALUES (7)
        1/5 CREATE -: CREATE TEMPORARY TABLE t (a INT) !! Table 't' already exists
        1/5 CREATE -: CREATE TABLE (a INT !! You have an error in your SQL syntax; ...
        1/5 INSERT 1: INSERT INTO t VALUES (8)
        1/5 DROP -: DROP TABLE missing !! Unknown table 'shop.missing'
        1/5 ROLLBACK -:
        1/- SELECT 7: SELECT a FROM t
        """, {1: 1, 2: 1, 3: 1, 4: 1, 5: 2}),

    # The server commits what is open before it starts a transaction, before ALTER, and before a later statement of
    # a multi-query that commits. `open` shows whether the server holds a transaction.
    "a transaction started inside another commits it": MyCase("""
        $db = my();
        function open($db) { echo $db->query('SELECT @@in_transaction')->fetch_row()[0]; }
        $db->query('CREATE TEMPORARY TABLE t (a INT)');
        $db->begin_transaction();
        $db->query('INSERT INTO t VALUES (1)');
        $db->begin_transaction();
        $db->query('INSERT INTO t VALUES (2), (3)');
        $db->query('START TRANSACTION');
        $db->query('INSERT INTO t VALUES (4)');
        $db->rollback();
        $db->autocommit(false);
        $db->query('INSERT INTO t VALUES (5)');
        $db->query('BEGIN');
        $db->query('INSERT INTO t VALUES (6)');
        $db->rollback();
        $db->autocommit(true);
        $db->begin_transaction();
        $db->multi_query('INSERT INTO t VALUES (7); CREATE TABLE IF NOT EXISTS q (a INT)');
        while ($db->next_result());
        open($db);
        $db->rollback();
        $db->begin_transaction();
        $db->query('INSERT INTO t VALUES (8)');
        $db->query("ALTER DATABASE shop COMMENT = 'shop'");
        open($db);
        $db->rollback();
        $db->query('DROP TABLE q');
        echo json_encode($db->query('SELECT a FROM t')->fetch_all());
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 BEGIN -:
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/2 BEGIN -:
        1/2 INSERT 2: INSERT INTO t VALUES (2), (3)
        1/3 BEGIN 0: START TRANSACTION
        1/3 INSERT 1: INSERT INTO t VALUES (4)
        1/3 ROLLBACK -:
        1/- BEGIN -: SET autocommit = OFF
        1/4 INSERT 1: INSERT INTO t VALUES (5)
        1/5 BEGIN 0: BEGIN
        1/5 INSERT 1: INSERT INTO t VALUES (6)
        1/5 ROLLBACK -:
        1/- COMMIT -: SET autocommit = ON
        1/6 BEGIN -:
        1/6 OTHER 1: INSERT INTO t VALUES (7); CREATE TABLE IF NOT EXISTS q (a INT)
        1/- SELECT 1: SELECT @@in_transaction
        1/- ROLLBACK -:
        1/7 BEGIN -:
        1/7 INSERT 1: INSERT INTO t VALUES (8)
        1/- ALTER 1: ALTER DATABASE shop COMMENT = 'shop'
        1/- SELECT 1: SELECT @@in_transaction
        1/- ROLLBACK -:
        1/- DROP 0: DROP TABLE q
        1/- SELECT 6: SELECT a FROM t
        """, {1: 1, 2: 2, 3: 1, 4: 1, 5: 1, 6: 1, 7: 1}, output='00[["1"],["2"],["3"],["5"],["7"],["8"]]'),

    # mysqli's chaining flags, and a text of several that opens one. `open` shows whether the server holds one.
    "transactions that the server opens by itself": MyCase("""
        $db = my();
        function open($db) { echo $db->query('SELECT @@in_transaction')->fetch_row()[0]; }
        $db->query('CREATE TEMPORARY TABLE t (a INT)');
        $db->begin_transaction();
        $db->query('INSERT INTO t VALUES (1)');
        $db->commit(MYSQLI_TRANS_COR_AND_CHAIN);
        $db->query('INSERT INTO t VALUES (2)');
        open($db);
        $db->rollback(MYSQLI_TRANS_COR_AND_CHAIN);
        open($db);
        $db->rollback();
        $db->multi_query('START TRANSACTION; INSERT INTO t VALUES (3)');
        while ($db->next_result());
        open($db);
        $db->rollback();
        echo json_encode($db->query('SELECT a FROM t')->fetch_all());
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 BEGIN -:
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/1 COMMIT 0:
        1/2 INSERT 1: INSERT INTO t VALUES (2)
        1/2 SELECT 1: SELECT @@in_transaction
        1/2 ROLLBACK -:
        1/3 SELECT 1: SELECT @@in_transaction
        1/3 ROLLBACK -:
        1/4 OTHER 0: START TRANSACTION; INSERT INTO t VALUES (3)
        1/4 SELECT 1: SELECT @@in_transaction
        1/4 ROLLBACK -:
        1/- SELECT 1: SELECT a FROM t
        """, {1: 1, 2: 2, 3: 1, 4: 1}, output='111[["1"]]'),

    "pdo_mysql implicit commits and autocommit": Case("""
        $pdo = """ + PDO_MY + """, options: [PDO::ATTR_AUTOCOMMIT => false]);
        $pdo->exec('CREATE TEMPORARY TABLE t (a INT)');
        $pdo->exec('INSERT INTO t VALUES (1)');
        $pdo->rollBack();
        $pdo->beginTransaction();
        $pdo->exec('INSERT INTO t VALUES (2)');
        $pdo->exec('CREATE TABLE IF NOT EXISTS u (a INT)');
        attempt(fn () => $pdo->rollBack());
        $pdo->exec('INSERT INTO t VALUES (3)');
        $pdo->setAttribute(PDO::ATTR_AUTOCOMMIT, true);
        $pdo->exec('DROP TABLE u');
        $pdo->exec('INSERT INTO t VALUES (4)');
        $pdo->exec('SET autocommit = OFF');
        $pdo->exec('INSERT INTO t VALUES (5)');
        $pdo->exec('ROLLBACK');
        echo json_encode($pdo->query('SELECT a FROM t')->fetchAll(PDO::FETCH_COLUMN));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/1 ROLLBACK -:
        1/2 BEGIN -:
        1/2 INSERT 1: INSERT INTO t VALUES (2)
        1/- CREATE 0: CREATE TABLE IF NOT EXISTS u (a INT)
        1/3 INSERT 1: INSERT INTO t VALUES (3)
        1/- DROP 0: DROP TABLE u
        1/- INSERT 1: INSERT INTO t VALUES (4)
        1/- OTHER 0: SET autocommit = OFF
        1/4 INSERT 1: INSERT INTO t VALUES (5)
        1/4 ROLLBACK 0: ROLLBACK
        1/5 SELECT 3: SELECT a FROM t
        """, {1: 1, 2: 1, 3: 1, 4: 1, 5: 3}),

    # The link's own converter would throw at the page for a link that it closed.
    "a statement whose link the page closed": Case("""
        foreach ([MYSQLI_REPORT_OFF, MYSQLI_REPORT_ERROR | MYSQLI_REPORT_STRICT] as $mode) {
            mysqli_report($mode);
            $db = my();
            $select = $db->prepare('SELECT 1');
            $db->close();
            try { var_dump($select->execute()); } catch (mysqli_sql_exception $e) { echo 'caught ', $e->getMessage(), "\n"; }
        }
        """, """
        -/- SELECT -: SELECT 1 !! MySQL server has gone away
        2/- SELECT -: SELECT 1 !! MySQL server has gone away
        """),

    "mysqli savepoints": Case("""
        $db = my();
        $db->query('CREATE TEMPORARY TABLE t (a INT)');
        $db->begin_transaction();
        $db->savepoint('before');
        mysqli_savepoint($db, 'middle');
        $db->query('INSERT INTO t VALUES (1)');
        $db->release_savepoint('before');
        attempt(fn () => mysqli_release_savepoint($db, 'middle'));
        $db->commit();
        $db->autocommit(false);
        $db->savepoint('off');
        $db->rollback();
        echo json_encode($db->query('SELECT a FROM t')->fetch_all());
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 BEGIN -:
        1/1 OTHER -: SAVEPOINT `before`
        1/1 OTHER -: SAVEPOINT `middle`
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/1 OTHER -: RELEASE SAVEPOINT `before`
        1/1 OTHER -: RELEASE SAVEPOINT `middle` !! SAVEPOINT middle does not exist
        1/1 COMMIT 0:
        1/- BEGIN -: SET autocommit = OFF
        1/- OTHER -: SAVEPOINT `off`
        1/- ROLLBACK -:
        1/2 SELECT 1: SELECT a FROM t
        """, {1: 1, 2: 1}),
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
    never_sent = [query["text"] for query in report["queries"]
                  if re.search("once only|server has gone away", query.get("error", {}).get("message", ""))]
    assert unmatched(queries(page), page.received[MariaDB]) == never_sent
    assert getattr(case, "output", "") in page.text
    assert lab.site.log("ERROR", "WARNING") == []
