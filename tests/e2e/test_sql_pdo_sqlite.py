"""PDO, whatever its driver, and SQLite3: each report beside what the database itself received.

A server's case names what its log must hold, in order, and a SQLite case is checked by running each reported
text again on a fresh database, with the same data, where it must give the same rows as it gave the page.
"""

import base64
import dataclasses

import pytest
from harness.databases import MariaDB, PostgreSQL
from sql_lab import lab, queries, statement_line  # noqa: F401 (lab)

# Each statement that the page runs echoes its rows as a line of JSON; so does the rerun of its reported text.
SQLITE_HELPERS = r"""
function rows($result) {
    if (!is_object($result)) return [];
    if ($result instanceof PDOStatement) return $result->fetchAll(PDO::FETCH_NUM);
    for ($rows = []; $result && ($row = $result->fetchArray(SQLITE3_NUM)); ) $rows[] = $row;
    return $rows;
}
function show($result) { echo json_encode(rows($result), JSON_PRESERVE_ZERO_FRACTION), "\n"; }
class Counted { public $calls = 0; function __toString(): string { return 'v' . ++$this->calls; } }
class Once { private $called = false;
    function __toString(): string { if ($this->called) throw new Exception('called again'); $this->called = true; return 'once'; } }
"""

RERUN = r"""
$db = new PDO('sqlite::memory:');
foreach (unserialize(base64_decode('%s')) as $text) show($db->query($text));
"""


@dataclasses.dataclass
class Case:
    code: str
    statements: str
    # (command or level, text) that the server logged, in order, among what else it logged.
    received: list = dataclasses.field(default_factory=list)
    # Commands or levels that it never logged.
    absent: tuple = ()


def php_strings(texts):
    """A serialized PHP array of byte strings."""
    items = b"".join(f'i:{index};s:{len(text)}:"'.encode() + text + b'";' for index, text in enumerate(texts))
    return f"a:{len(texts)}:{{".encode() + items + b"}"


def sqlite_rerun(lab, page):
    """What each reported text gives on a fresh database, as the page printed it."""
    texts = [query["text"] if isinstance(query["text"], bytes) else query["text"].encode() for query in queries(page)]
    code = "<?php " + SQLITE_HELPERS + RERUN % base64.b64encode(php_strings(texts)).decode()
    lab.bare.write("rerun.php", code)
    return lab.bare.get("/rerun.php").body


SQLITE_CASES = {
    "a counting __toString runs as often as without the report, in SQLite3": Case(r"""
        $db = new SQLite3(':memory:');
        $select = $db->prepare('SELECT ?, ?, ?');
        $counted = new Counted;
        $select->bindValue(1, $counted);
        $select->bindParam(2, $variable);
        $variable = new Counted;
        $select->bindValue(3, new Once);
        show($select->execute());
        """, """
        1/- SELECT 1: SELECT 'v1', 'v1', 'once'
        """),

    "a counting __toString runs as often as without the report, in PDO SQLite": Case(r"""
        $db = new PDO('sqlite::memory:');
        $select = $db->prepare('SELECT :a, :b, :c');
        $counted = new Counted;
        $select->bindValue(':a', $counted);
        $select->bindParam(':b', $variable);
        $variable = new Counted;
        $select->bindValue(':c', new Once);
        $select->execute();
        show($select);
        $select = $db->prepare('SELECT ?, ?');
        $select->execute([$counted, new Once]);
        show($select);
        """, """
        1/- SELECT -: SELECT 'v1', 'v1', 'once'
        1/- SELECT -: SELECT 'v2', 'once'
        """),

    "sqlite3 binds a variable without a type as a text, and a value by its type": Case(r"""
        $db = new SQLite3(':memory:');
        $select = $db->prepare('SELECT typeof(?), typeof(?), typeof(?), typeof(?), typeof(?), ? + 1');
        [$int, $real, $truth, $null, $typed] = [5, 2.5, true, null, '7'];
        foreach ([1 => &$int, &$real, &$truth, &$null] as $position => &$variable) $select->bindParam($position, $variable);
        $select->bindValue(5, 5);
        $select->bindParam(6, $typed, SQLITE3_INTEGER);
        show($select->execute());
        $int = 'abc';
        show($select->execute());
        """, """
        1/- SELECT 1: SELECT typeof('5'), typeof('2.5'), typeof('1'), typeof(NULL), typeof(5), 7 + 1
        1/- SELECT 1: SELECT typeof('abc'), typeof('2.5'), typeof('1'), typeof(NULL), typeof(5), 7 + 1
        """),

    "reals, texts with NULs and values that SQLite converts": Case(r"""
        $db = new SQLite3(':memory:');
        $select = $db->prepare('SELECT 7 / ?, ? + 1, hex(?), length(?), hex(?)');
        $select->bindValue(1, 2.0);
        $select->bindValue(2, 'abc', SQLITE3_FLOAT);
        $select->bindValue(3, "a\0b");
        $select->bindValue(4, "\0");
        $select->bindValue(5, "it's\0");
        show($select->execute());
        $pdo = new PDO('sqlite::memory:');
        $select = $pdo->prepare('SELECT ?, ?, -?');
        $select->bindValue(1, 'on', PDO::PARAM_BOOL);
        $select->bindValue(2, 3.7, PDO::PARAM_INT);
        $select->bindValue(3, "\0x");
        $select->execute();
        show($select);
        """, """
        1/- SELECT 1: SELECT 7 / 2.0, 0.0 + 1, hex(('a' || char(0) || 'b')), length(('' || char(0) || '')), hex(('it''s' || char(0) || ''))
        2/- SELECT -: SELECT 0, 3, -('' || char(0) || 'x')
        """),

    "PDO SQLite keeps a value that an execution leaves out": Case(r"""
        $db = new PDO('sqlite::memory:');
        $select = $db->prepare('SELECT :a, :b, :a');
        $select->bindValue(':a', 1, PDO::PARAM_INT);
        $select->bindValue(':b', 'two');
        $select->execute();
        show($select);
        $select->execute([':a' => 5]);
        show($select);
        $select = $db->prepare('SELECT ?, ?2');
        $select->execute([1, 2]);
        show($select);
        $select->execute([3]);
        show($select);
        """, """
        1/- SELECT -: SELECT 1, 'two', 1
        1/- SELECT -: SELECT '5', 'two', '5'
        1/- SELECT -: SELECT '1', '2'
        1/- SELECT -: SELECT '3', '2'
        """),

    "PDO SQLite counts the rows of writes only": Case(r"""
        $db = new PDO('sqlite::memory:');
        show($db->query('CREATE TABLE t (a)'));
        $insert = $db->prepare('INSERT INTO t VALUES (?), (?), (?)');
        $insert->execute([1, 2, 3]);
        show($insert);
        $select = $db->prepare('SELECT a FROM t WHERE a > ?');
        $select->execute([9]);
        show($select);
        show($db->query('SELECT count(*) FROM t'));
        $returning = $db->prepare('DELETE FROM t WHERE a = 1 RETURNING a');
        $returning->execute();
        show($returning);
        show($db->query('INSERT INTO t VALUES (4), (5) RETURNING a'));
        show($db->query('UPDATE t SET a = a + 10 WHERE a > 3 RETURNING a'));
        show($db->query('DELETE FROM t WHERE a > 10 RETURNING a'));
        """, """
        1/- CREATE -: CREATE TABLE t (a)
        1/- INSERT 3: INSERT INTO t VALUES ('1'), ('2'), ('3')
        1/- SELECT -: SELECT a FROM t WHERE a > '9'
        1/- SELECT -: SELECT count(*) FROM t
        1/- DELETE -: DELETE FROM t WHERE a = 1 RETURNING a
        1/- INSERT -: INSERT INTO t VALUES (4), (5) RETURNING a
        1/- UPDATE -: UPDATE t SET a = a + 10 WHERE a > 3 RETURNING a
        1/- DELETE -: DELETE FROM t WHERE a > 10 RETURNING a
        """),

    "SQLite3Result::reset runs the statement again": Case(r"""
        $db = new SQLite3(':memory:');
        show($db->exec('CREATE TABLE t (a)'));
        show($db->exec('INSERT INTO t VALUES (1), (2)'));
        $rows = $db->query('SELECT a FROM t');
        show($rows);
        show($db->exec('INSERT INTO t VALUES (3)'));
        $rows->reset();
        show($rows);
        // Nothing runs again without a fetch after the reset.
        $rows->reset();
        $rows->finalize();
        $select = $db->prepare('SELECT a FROM t WHERE a < ?');
        $select->bindValue(1, 2);
        $rows = $select->execute();
        show($rows);
        $rows->reset();
        echo json_encode([$rows->fetchArray(SQLITE3_NUM)]), "\n";
        $rows->reset();
        show($db->exec('DELETE FROM t'));
        """, """
        1/- CREATE -: CREATE TABLE t (a)
        1/- INSERT 2: INSERT INTO t VALUES (1), (2)
        1/- SELECT 2: SELECT a FROM t
        1/- INSERT 1: INSERT INTO t VALUES (3)
        1/- SELECT 3: SELECT a FROM t
        1/- SELECT 1: SELECT a FROM t WHERE a < 2
        1/- SELECT 1: SELECT a FROM t WHERE a < 2
        1/- DELETE 3: DELETE FROM t
        """),
}


@pytest.mark.parametrize("name", SQLITE_CASES)
def test_sqlite(lab, name):
    case = SQLITE_CASES[name]
    page = lab.run(SQLITE_HELPERS + case.code)
    assert "Fatal error" not in page.text
    assert [statement_line(query) for query in queries(page)] == lines_of(case.statements)
    assert sqlite_rerun(lab, page) == page.body


SERVER_CASES = {
    "a counting __toString runs as often as without the report, and a throwing one once, in pdo_mysql and pdo_pgsql": Case(r"""
        class Counted { public $calls = 0; function __toString(): string { return 'v' . ++$this->calls; } }
        class Once { private $called = false;
            function __toString(): string { if ($this->called) throw new Exception('called again'); $this->called = true; return 'once'; } }
        $counted = new Counted;
        foreach ([false, true] as $emulated) {
            $db = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app', null, [PDO::ATTR_EMULATE_PREPARES => $emulated]);
            $select = $db->prepare('SELECT ?, ?, ?');
            $select->bindValue(1, $counted);
            $select->bindParam(2, $variable);
            $variable = new Counted;
            $select->bindValue(3, new Once);
            // Natively, pdo_mysql refuses an object that it has not turned into text when it was bound.
            var_dump($select->execute(), $select->fetch(PDO::FETCH_NUM));
        }
        $pg = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $select = $pg->prepare('SELECT :a::text, :b::text');
        $select->execute(['a' => $counted, 'b' => new Once]);
        echo json_encode($select->fetch(PDO::FETCH_NUM));
        """, """
        1/- SELECT -: SELECT 'v1', <object Counted>, 'once' !!
        2/- SELECT 1: SELECT 'v2', 'v1', 'once'
        3/- SELECT 1: SELECT 'v3'::text, 'once'::text
        """, [("Prepare", "SELECT ?, ?, ?"), ("Query", "SELECT 'v2', 'v1', 'once'"),
              ("DETAIL", "parameters: $1 = 'v3', $2 = 'once'")], absent=("Execute",)),

    "a text that the driver wrote with an object's text in it is cut as a value is": Case(r"""
        class Long { function __toString(): string { return str_repeat('x', 5000); } }
        $db = new SQLite3(':memory:');
        $select = $db->prepare('SELECT length(?), ?, ?');
        $select->bindValue(1, new Long);
        $select->bindValue(2, str_repeat("it's", 500));
        $select->bindValue(3, 0.1 + 0.2);
        echo json_encode($select->execute()->fetchArray(SQLITE3_NUM)[0]);
        $db = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app', null, [PDO::ATTR_EMULATE_PREPARES => true]);
        $select = $db->prepare('SELECT length(?), ?');
        $select->execute([new Long, str_repeat("it's", 500)]);
        echo json_encode($select->fetch(PDO::FETCH_NUM)[0]);
        """, """
        1/- SELECT 1: SELECT length('{x}...cut...'), '{its}...cut...', 0.3
        2/- SELECT 1: SELECT length('{x}...cut...'), '{escaped}...cut...'
        """.replace("{x}", "x" * 1015).replace("{its}", "it''s" * 253 + "it''")
           .replace("{escaped}", "it\\'s" * 253 + "it\\'")),

    "PDO's older names of the pgsql copy methods, also on a class that extends it": Case(r"""
        class Mine extends PDO {}
        $db = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $db->exec('CREATE TEMPORARY TABLE t (a int, b text)');
        $file = tempnam(sys_get_temp_dir(), 'copy');
        file_put_contents($file, "2\ty\n");
        var_dump(@$db->pgsqlCopyFromArray('t', ["1\tx"]), @$db->pgsqlCopyFromFile('t', $file),
            @$db->pgsqlCopyToArray('t', ','), @$db->pgsqlCopyToFile('t', $file, ';', 'NIL', 'b'));
        $mine = new Mine('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $mine->exec('CREATE TEMPORARY TABLE t (a int, b text)');
        var_dump(@$mine->pgsqlCopyFromArray('t', ["1\tx"]));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a int, b text)
        1/- OTHER -: COPY t FROM STDIN WITH DELIMITER E'{tab}' NULL AS E'\\\\N'
        1/- OTHER -: COPY t FROM STDIN WITH DELIMITER E'{tab}' NULL AS E'\\\\N'
        1/- OTHER 2: COPY t TO STDIN WITH DELIMITER E',' NULL AS E'\\\\N'
        1/- OTHER -: COPY t (b) TO STDIN WITH DELIMITER E';' NULL AS E'NIL'
        2/- CREATE 0: CREATE TEMPORARY TABLE t (a int, b text)
        2/- OTHER -: COPY t FROM STDIN WITH DELIMITER E'{tab}' NULL AS E'\\\\N'
        """.replace("{tab}", "\t"), [
            ("LOG", "statement: COPY t FROM STDIN WITH DELIMITER E'\t' NULL AS E'\\\\N'"),
            ("LOG", "statement: COPY t (b) TO STDIN WITH DELIMITER E';' NULL AS E'NIL'")]),

    "pdo_mysql's values are written as the session reads text at each execution": Case(r"""
        foreach ([false, true] as $emulated) {
            $db = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app', null, [PDO::ATTR_EMULATE_PREPARES => $emulated]);
            $select = $db->prepare('SELECT ?');
            $select->execute(["a\\b'c"]);
            $db->exec("SET sql_mode = 'NO_BACKSLASH_ESCAPES'");
            $select->execute(["a\\b'c"]);
            echo json_encode($select->fetch(PDO::FETCH_NUM));
        }
        """, r"""
        1/- SELECT 1: SELECT 'a\\b\'c'
        1/- OTHER 0: SET sql_mode = 'NO_BACKSLASH_ESCAPES'
        1/- SELECT 1: SELECT 'a\b''c'
        2/- SELECT 1: SELECT 'a\\b\'c'
        2/- OTHER 0: SET sql_mode = 'NO_BACKSLASH_ESCAPES'
        2/- SELECT 1: SELECT 'a\b''c'
        """, [("Execute", r"SELECT 'a\\b\'c'"), ("Execute", "SELECT 'a\\b''c'"),
              ("Query", r"SELECT 'a\\b\'c'"), ("Query", "SELECT 'a\\b''c'")]),

    "native prepares send what the driver made of each value": Case(r"""
        $options = [PDO::ATTR_EMULATE_PREPARES => false];
        $db = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app', null, $options);
        $select = $db->prepare('SELECT ?, ?, ?, ?');
        $select->bindValue(1, 3.7, PDO::PARAM_INT);
        $select->bindValue(2, '19.99', PDO::PARAM_INT);
        $select->bindValue(3, 'false', PDO::PARAM_BOOL);
        $select->bindValue(4, true, PDO::PARAM_BOOL);
        $select->execute();
        echo json_encode($select->fetch(PDO::FETCH_NUM));
        $db = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app', null, $options);
        $select = $db->prepare('SELECT ?::text, ?::text, ?::text, ?::text');
        $select->bindValue(1, '19.99', PDO::PARAM_INT);
        $select->bindValue(2, '12abc', PDO::PARAM_INT);
        $select->bindValue(3, 7, PDO::PARAM_INT);
        $select->bindValue(4, false, PDO::PARAM_BOOL);
        $select->execute();
        echo json_encode($select->fetch(PDO::FETCH_NUM));
        """, """
        1/- SELECT 1: SELECT 3.7, '19.99', 'false', 1
        2/- SELECT 1: SELECT '19.99'::text, '12abc'::text, '7'::text, 'f'::text
        """, [("Execute", "SELECT 3.7, '19.99', 'false', 1"),
              ("DETAIL", "parameters: $1 = '19.99', $2 = '12abc', $3 = '7', $4 = 'f'")]),

    "pdo_pgsql sends ?? as one question mark, pdo_mysql as two": Case(r"""
        $db = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $select = $db->prepare(<<<'SQL'
            SELECT '{"a": 1}'::jsonb ?? :key, '??', '{"b": 1}'::jsonb ?? 'b'
            SQL);
        $select->execute(['key' => 'a']);
        echo json_encode($select->fetch(PDO::FETCH_NUM));
        echo json_encode($db->query(<<<'SQL'
            SELECT '{"a": 1}'::jsonb ?? 'a'
            SQL)->fetch(PDO::FETCH_NUM));
        attempt(fn () => $db->exec('SELECT 1 ?? 2'));
        $db = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app');
        attempt(fn () => $db->prepare('SELECT 1 ?? 2, ?')->execute([1]));
        """, """
        1/- SELECT 1: SELECT '{"a": 1}'::jsonb ? 'a', '??', '{"b": 1}'::jsonb ? 'b'
        1/- SELECT 1: SELECT '{"a": 1}'::jsonb ? 'a'
        1/- SELECT -: SELECT 1 ?? 2 !! SQLSTATE[42883] [7] ERROR:  operator does not exist...
        2/- SELECT -: SELECT 1 ?? 2, '1' !! SQLSTATE[42000] [1064] ...
        """, [("LOG", """execute pdo_stmt_00000001: SELECT '{"a": 1}'::jsonb ? $1, '??', '{"b": 1}'::jsonb ? 'b'"""),
              ("LOG", """execute pdo_stmt_00000002: SELECT '{"a": 1}'::jsonb ? 'a'"""), ("LOG", "statement: SELECT 1 ?? 2"), ("Query", "SELECT 1 ?? 2, '1'")]),

    "PDO's own refusals have the text and PDO's message": Case(r"""
        $db = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app', null, [PDO::ATTR_EMULATE_PREPARES => false]);
        $select = $db->prepare('SELECT :a');
        attempt(fn () => $select->execute());
        attempt(fn () => $select->execute([':b' => 1]));
        $db->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_SILENT);
        var_dump($select->execute());
        $db = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $select = $db->prepare('SELECT :a::int');
        attempt(fn () => $select->execute([':zz' => 1]));
        $select->execute([':a' => 1]);
        """, """
        1/- SELECT -: SELECT :a !! SQLSTATE[HY093]: Invalid parameter number
        1/- SELECT -: SELECT :a !! SQLSTATE[HY093]: Invalid parameter number: parameter was not defined
        1/- SELECT -: SELECT :a !! SQLSTATE[HY093]
        2/- SELECT -: SELECT :a::int !! SQLSTATE[HY093]: Invalid parameter number: :zz
        2/- SELECT 1: SELECT '1'::int
        """, [("Prepare", "SELECT ?"), ("DETAIL", "parameters: $1 = '1'")], absent=("Execute",)),

    # PostgreSQL answers the COMMIT of a failed transaction with ROLLBACK, which PDO takes for a commit.
    "pdo_pgsql commits that roll back": Case(r"""
        $db = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $db->exec('CREATE TEMPORARY TABLE t (a int)');
        $db->beginTransaction();
        $db->exec('INSERT INTO t VALUES (1)');
        attempt(fn () => $db->exec('SELECT x FROM missing'));
        var_dump($db->commit());
        $db->exec('BEGIN');
        attempt(fn () => $db->exec('SELECT 1 / 0'));
        var_dump($db->exec('END'));
        $db->exec('BEGIN');
        attempt(fn () => $db->exec('SELECT 1 / 0'));
        var_dump($db->exec('COMMIT AND CHAIN'), $db->inTransaction());
        $db->exec('INSERT INTO t VALUES (3)');
        $db->exec('ROLLBACK');
        $db->exec('BEGIN');
        attempt(fn () => $db->exec('SELECT 1 / 0'));
        var_dump($db->prepare('COMMIT')->execute());
        $db->beginTransaction();
        attempt(fn () => $db->lastInsertId('missing'));
        var_dump($db->commit());
        $db->exec('BEGIN');
        attempt(fn () => $db->lastInsertId('missing'));
        var_dump($db->exec('COMMIT'));
        $db->exec('BEGIN');
        attempt(fn () => $db->lastInsertId('missing'));
        var_dump($db->prepare('END')->execute());
        $db->beginTransaction();
        $db->exec('INSERT INTO t VALUES (2)');
        $db->commit();
        echo json_encode($db->query('SELECT a FROM t')->fetchAll(PDO::FETCH_COLUMN));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a int)
        1/1 BEGIN -:
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/1 SELECT -: SELECT x FROM missing !! SQLSTATE[42P01] [7] ERROR:  relation "missing" does not exist...
        1/1 COMMIT -:  !! Rolled back: the transaction had failed
        1/2 BEGIN 0: BEGIN
        1/2 SELECT -: SELECT 1 / 0 !! SQLSTATE[22012] [7] ERROR:  division by zero
        1/2 OTHER -: END !! Rolled back: the transaction had failed
        1/3 BEGIN 0: BEGIN
        1/3 SELECT -: SELECT 1 / 0 !! SQLSTATE[22012] [7] ERROR:  division by zero
        1/3 COMMIT -: COMMIT AND CHAIN !! Rolled back: the transaction had failed
        1/4 INSERT 1: INSERT INTO t VALUES (3)
        1/4 ROLLBACK 0: ROLLBACK
        1/5 BEGIN 0: BEGIN
        1/5 SELECT -: SELECT 1 / 0 !! SQLSTATE[22012] [7] ERROR:  division by zero
        1/5 COMMIT -: COMMIT !! Rolled back: the transaction had failed
        1/6 BEGIN -:
        1/6 COMMIT -:  !! Rolled back: the transaction had failed
        1/7 BEGIN 0: BEGIN
        1/7 COMMIT -: COMMIT !! Rolled back: the transaction had failed
        1/8 BEGIN 0: BEGIN
        1/8 OTHER -: END !! Rolled back: the transaction had failed
        1/9 BEGIN -:
        1/9 INSERT 1: INSERT INTO t VALUES (2)
        1/9 COMMIT -:
        1/- SELECT 1: SELECT a FROM t
        """, [("LOG", "statement: COMMIT"), ("LOG", "statement: END"), ("LOG", "statement: COMMIT AND CHAIN"),
              ("LOG", "statement: INSERT INTO t VALUES (3)"), ("LOG", "statement: ROLLBACK"), ("LOG", "execute pdo_stmt_00000001: COMMIT"),
              ("STATEMENT", "SELECT CURRVAL($1)"), ("LOG", "statement: COMMIT"), ("STATEMENT", "SELECT CURRVAL($1)"),
              ("LOG", "statement: COMMIT"), ("STATEMENT", "SELECT CURRVAL($1)"), ("LOG", "execute pdo_stmt_00000002: END"),
              ("LOG", "statement: COMMIT")]),

    # A statement whose rows the page fetches one by one keeps the connection busy, which is no transaction.
    "pdo_pgsql fetching lazily": Case(r"""
        $db = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $db->setAttribute(PDO::ATTR_PREFETCH, 0);
        $series = $db->prepare('SELECT generate_series(1, 3)');
        $series->execute();
        $db->query('SELECT 2');
        $db->exec('CREATE TEMPORARY TABLE t (a int)');
        $db->beginTransaction();
        $rows = $db->query('SELECT 3');
        $db->exec('INSERT INTO t VALUES (1)');
        $db->commit();
        var_dump($series->fetchAll(PDO::FETCH_COLUMN), $db->inTransaction());
        """, """
        1/- SELECT 1: SELECT generate_series(1, 3)
        1/- SELECT 1: SELECT 2
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a int)
        1/1 BEGIN -:
        1/1 SELECT 1: SELECT 3
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/1 COMMIT -:
        """),

    "Pdo\\Pgsql copies": Case(r"""
        $db = new Pdo\Pgsql('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $db->exec('CREATE TEMPORARY TABLE t (a int, b text)');
        $db->beginTransaction();
        $db->copyFromArray('t', ["1\tx", "2\t\\N"]);
        $db->copyFromArray('t', ["3;NIL"], ';x', 'NIL', 'a, b');
        var_dump($db->copyToArray('t', '', '', 'b'));
        $db->commit();
        $file = tempnam(sys_get_temp_dir(), 'copy');
        var_dump($db->copyToFile('t', $file, ','), file_get_contents($file));
        attempt(fn () => $db->copyToFile('t', $file, ',', "it's"));
        attempt(fn () => $db->copyFromFile('t', '/missing/file'));
        attempt(fn () => $db->copyFromFile('missing', $file));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a int, b text)
        1/1 BEGIN -:
        1/1 OTHER -: COPY t FROM STDIN WITH DELIMITER E'{tab}' NULL AS E'\\\\N'
        1/1 OTHER -: COPY t (a, b) FROM STDIN WITH DELIMITER E';' NULL AS E'NIL'
        1/1 OTHER 3: COPY t (b) TO STDIN WITH DELIMITER E'{tab}' NULL AS E'\\\\N'
        1/1 COMMIT -:
        1/- OTHER -: COPY t TO STDIN WITH DELIMITER E',' NULL AS E'\\\\N'
        1/- OTHER -: COPY t TO STDIN WITH DELIMITER E',' NULL AS E'it's' !! SQLSTATE[42601] [7] ERROR:  syntax error...
        1/- OTHER -: COPY missing FROM STDIN WITH DELIMITER E'{tab}' NULL AS E'\\\\N' !! SQLSTATE[42P01] [7] ERROR:  relation "missing" does not exist
        """.replace("{tab}", "\t"), [
            ("LOG", "statement: COPY t FROM STDIN WITH DELIMITER E'\t' NULL AS E'\\\\N'"),
            ("LOG", "statement: COPY t (a, b) FROM STDIN WITH DELIMITER E';' NULL AS E'NIL'"),
            ("LOG", "statement: COPY t (b) TO STDIN WITH DELIMITER E'\t' NULL AS E'\\\\N'"),
            ("LOG", "statement: COPY t TO STDIN WITH DELIMITER E',' NULL AS E'\\\\N'"),
            ("STATEMENT", "COPY t TO STDIN WITH DELIMITER E',' NULL AS E'it's'"),
            ("STATEMENT", "COPY missing FROM STDIN WITH DELIMITER E'\t' NULL AS E'\\\\N'")]),
}


def lines_of(statements):
    return [line.strip() for line in statements.strip().splitlines()]


def in_order(wanted, entries):
    """Whether each wanted entry is among the entries, after the one before it."""
    rest = iter(entries)
    return all(any(entry == one for entry in rest) for one in wanted)


@pytest.mark.parametrize("name", SERVER_CASES)
def test_server(lab, name):
    case = SERVER_CASES[name]
    page = lab.run(case.code)
    assert "Fatal error" not in page.text
    lines = [statement_line(query) for query in queries(page)]
    expected = lines_of(case.statements)
    for index, (line, wanted) in enumerate(zip(lines, expected)):
        if wanted.endswith("...") and line.startswith(wanted[:-3]):
            lines[index] = wanted
    assert lines == expected
    # PostgreSQL's levels are capitals, MariaDB's commands are not.
    for kind, of_kind in (MariaDB, lambda name: not name.isupper()), (PostgreSQL, str.isupper):
        entries = [entry[1:] for entry in page.received.get(kind, [])]
        assert in_order([one for one in case.received if of_kind(one[0])], entries), entries
        assert not [entry for entry in entries if entry[0] in case.absent], entries
