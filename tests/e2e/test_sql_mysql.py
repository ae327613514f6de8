"""mysqli and PDO's MySQL driver against MariaDB: the report beside what the server's general log received, and the
page beside bare PHP's."""

import base64
import dataclasses
import json
import re

import pytest
from harness.databases import MariaDB
from sql_cases import Case
from sql_lab import check_report, lab, queries  # noqa: F401 (lab)
from sql_lab import text as as_text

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
        $db->begin_transaction();
        $db->multi_query('INSERT INTO t VALUES (4); COMMIT; BEGIN');
        while ($db->next_result());
        $db->query('INSERT INTO t VALUES (5)');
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
        1/5 BEGIN -:
        1/5 OTHER 1: INSERT INTO t VALUES (4); COMMIT; BEGIN
        1/6 INSERT 1: INSERT INTO t VALUES (5)
        1/6 SELECT 1: SELECT @@in_transaction
        1/6 ROLLBACK -:
        1/- SELECT 2: SELECT a FROM t
        """, {1: 1, 2: 2, 3: 1, 4: 1, 5: 1, 6: 2}, output='1111[["1"],["4"]]'),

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
        1/- SELECT -: SELECT 1 !! MySQL server has gone away
        2/- SELECT -: SELECT 1 !! MySQL server has gone away
        """),

    # A later result of a statement may still fail it, and an asynchronous one has its outcome when it is reaped;
    # one whose outcome the page never got is unknown. The procedure returns a row and then reads a missing table.
    "mysqli outcomes that come after the call": MyCase("""
        mysqli_report(MYSQLI_REPORT_OFF);
        $db = my();
        $db->query('CREATE OR REPLACE PROCEDURE p() BEGIN SELECT 1; SELECT x FROM missing; END');
        $db->query('CREATE OR REPLACE PROCEDURE q() DO 1');
        $db->query('CALL p()')->free();
        var_dump($db->next_result(), $db->errno);
        $call = $db->prepare('CALL p()');
        $call->execute();
        $call->get_result()->free();
        var_dump($call->next_result(), $call->errno);
        $db->query('CALL q()');
        $db->multi_query('SELECT 1; SELECT 2');
        do { if ($result = $db->store_result()) $result->free(); } while ($db->next_result());
        $db->query('SELECT * FROM missing', MYSQLI_ASYNC);
        var_dump($db->reap_async_query(), $db->errno);
        $db->query('UPDATE missing SET a = 1', MYSQLI_ASYNC | MYSQLI_USE_RESULT);
        $links = $errors = $rejects = [$db];
        var_dump(mysqli_poll($links, $errors, $rejects, 5));
        var_dump(mysqli_reap_async_query($db), mysqli_errno($db));
        mysqli_query($db, 'SELECT 3', MYSQLI_ASYNC);
        var_dump(mysqli_reap_async_query($db)->fetch_all());
        $db->query('CALL p()', MYSQLI_ASYNC);
        $db->reap_async_query()->free();
        var_dump($db->next_result(), $db->errno);
        mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_STRICT);
        $db->query('CALL p()')->free();
        attempt(fn () => $db->next_result());
        $call->execute();
        $call->get_result()->free();
        attempt(fn () => $call->next_result());
        $db->query('SELECT x FROM missing', MYSQLI_ASYNC);
        attempt(fn () => $db->reap_async_query());
        $db->query('CALL p()')->free();
        attempt(fn () => $db->query('SELECT 4'));
        attempt(fn () => var_dump($db->next_result()));
        my()->query('CALL p()');
        $db->query('SELECT 5', MYSQLI_ASYNC);
        attempt(fn () => $db->query('SELECT 6', MYSQLI_ASYNC));
        """, """
        1/- CREATE 0: CREATE OR REPLACE PROCEDURE p() BEGIN SELECT 1; SELECT x FROM missing; END
        1/- CREATE 0: CREATE OR REPLACE PROCEDURE q() DO 1
        1/- CALL 1: CALL p() !! Table 'shop.missing' doesn't exist
        1/- CALL -: CALL p() !! Table 'shop.missing' doesn't exist
        1/- CALL 0: CALL q()
        1/- OTHER -: SELECT 1; SELECT 2
        1/- SELECT -: SELECT * FROM missing !! Table 'shop.missing' doesn't exist ~
        1/- UPDATE -: UPDATE missing SET a = 1 !! Table 'shop.missing' doesn't exist ~
        1/- SELECT 1: SELECT 3 ~
        1/- CALL 1: CALL p() !! Table 'shop.missing' doesn't exist ~
        1/- CALL 1: CALL p() !! Table 'shop.missing' doesn't exist
        1/- CALL -: CALL p() !! Table 'shop.missing' doesn't exist
        1/- SELECT -: SELECT x FROM missing !! Table 'shop.missing' doesn't exist ~
        1/- CALL 1: CALL p() !! Table 'shop.missing' doesn't exist
        1/- SELECT -: SELECT 4 !! Commands out of sync; you can't run this command now
        2/- CALL 1: CALL p() ??
        1/- SELECT -: SELECT 5 ?? ~
        1/- SELECT -: SELECT 6 !! Commands out of sync; you can't run this command now ~
        """, output="""bool(false)
int(1146)
bool(false)
int(1146)
bool(false)
int(1146)
int(1)
bool(false)
int(1146)
"""),

    # Statements sent on several links at once and reaped as each is ready, as PHP's own test of polling does; a
    # failed SELECT and two failed UPDATEs have their errors, under strict reporting too. Each link's error is
    # printed in the order sent.
    "mysqli statements polled on several links": MyCase("""
        mysqli_report(MYSQLI_REPORT_OFF);
        $db = my();
        $db->query('CREATE OR REPLACE TABLE polled (id INT PRIMARY KEY, label CHAR(1))');
        $db->query("INSERT INTO polled VALUES (1, 'a'), (2, 'b'), (4, 'd'), (5, 'e')");
        function poll_all($queries) {
            $links = $got = [];
            foreach ($queries as $query) {
                $link = my();
                if (mysqli_query($link, $query, MYSQLI_ASYNC | MYSQLI_USE_RESULT) !== true) echo 'not sent';
                $links[$link->thread_id] = $link;
            }
            while ($links) {
                $read = $errors = $rejects = array_values($links);
                if (!mysqli_poll($read, $errors, $rejects, 5)) continue;
                foreach ($read as $link) {
                    try {
                        $result = mysqli_reap_async_query($link);
                        if (is_object($result)) { while ($result->fetch_assoc()); $result->free(); }
                        $got[$link->thread_id] = mysqli_errno($link);
                    } catch (mysqli_sql_exception $e) {
                        $got[$link->thread_id] = 'thrown ' . $e->getCode();
                    }
                    unset($links[$link->thread_id]);
                }
            }
            ksort($got);
            echo implode(' ', $got), "\n";
        }
        $queries = ['SET @a = 1', 'SELECT * FROM polled ORDER BY id LIMIT 2', 'SELECT',
                    'UPDATE polled SET id = 101 WHERE id > 3', 'UPDATE_FIX polled SET id = 101 WHERE id > 3',
                    'DELETE FROM polled WHERE id = 9'];
        poll_all($queries);
        mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_STRICT);
        poll_all($queries);
        echo json_encode($db->query('SELECT id FROM polled')->fetch_all());
        """, """
        1/- CREATE 0: CREATE OR REPLACE TABLE polled (id INT PRIMARY KEY, label CHAR(1))
        1/- INSERT 4: INSERT INTO polled VALUES (1, 'a'), (2, 'b'), (4, 'd'), (5, 'e')
        2/- OTHER 0: SET @a = 1 ~
        3/- SELECT -: SELECT * FROM polled ORDER BY id LIMIT 2 ~
        4/- SELECT -: SELECT !! You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version for the right syntax to use near '' at line 1 ~
        5/- UPDATE -: UPDATE polled SET id = 101 WHERE id > 3 !! Duplicate entry '101' for key 'PRIMARY' ~
        6/- UPDATE -: UPDATE_FIX polled SET id = 101 WHERE id > 3 !! You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version for the right syntax to use near 'UPDATE_FIX polled SET id = 101 WHERE id > 3' at line 1 ~
        7/- DELETE 0: DELETE FROM polled WHERE id = 9 ~
        8/- OTHER 0: SET @a = 1 ~
        9/- SELECT -: SELECT * FROM polled ORDER BY id LIMIT 2 ~
        10/- SELECT -: SELECT !! You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version for the right syntax to use near '' at line 1 ~
        11/- UPDATE -: UPDATE polled SET id = 101 WHERE id > 3 !! Duplicate entry '101' for key 'PRIMARY' ~
        12/- UPDATE -: UPDATE_FIX polled SET id = 101 WHERE id > 3 !! You have an error in your SQL syntax; check the manual that corresponds to your MariaDB server version for the right syntax to use near 'UPDATE_FIX polled SET id = 101 WHERE id > 3' at line 1 ~
        13/- DELETE 0: DELETE FROM polled WHERE id = 9 ~
        1/- SELECT 4: SELECT id FROM polled
        """, output="""0 0 1064 1062 1064 0
0 0 thrown 1064 thrown 1062 thrown 1064 0
[["1"],["2"],["4"],["5"]]"""),

    # The same through PDO, emulating prepares and not; it drains what the page leaves unread.
    "pdo_mysql outcomes that come after the call": MyCase("""
        $pdo = """ + PDO_MY + """, options: [PDO::ATTR_ERRMODE => PDO::ERRMODE_SILENT]);
        $pdo->exec('CREATE OR REPLACE PROCEDURE p() BEGIN SELECT 1; SELECT x FROM missing; END');
        foreach ([true, false] as $emulated) {
            $pdo->setAttribute(PDO::ATTR_EMULATE_PREPARES, $emulated);
            $rows = $pdo->query('CALL p()');
            var_dump($rows->fetchAll(), $rows->nextRowset(), $rows->errorInfo()[1]);
        }
        $pdo->setAttribute(PDO::ATTR_EMULATE_PREPARES, true);
        $rows = $pdo->query('SELECT 1; SELECT x FROM missing');
        var_dump($rows->nextRowset(), $rows->errorInfo()[1]);
        $rows = $pdo->query('SELECT 1; SELECT 2; DO 3');
        while ($rows->nextRowset());
        $pdo->setAttribute(PDO::ATTR_ERRMODE, PDO::ERRMODE_EXCEPTION);
        foreach ([true, false] as $emulated) {
            $pdo->setAttribute(PDO::ATTR_EMULATE_PREPARES, $emulated);
            $rows = $pdo->query('CALL p()');
            attempt(fn () => $rows->nextRowset());
        }
        $pdo->setAttribute(PDO::ATTR_EMULATE_PREPARES, true);
        $rows = $pdo->query('SELECT 1; SELECT x FROM missing');
        attempt(fn () => $rows->nextRowset());
        $rows = $pdo->query('CALL p()');
        $rows = null;
        $pdo->query('SELECT 4');
        $call = $pdo->prepare('CALL p()');
        $call->execute();
        """, """
        1/- CREATE 0: CREATE OR REPLACE PROCEDURE p() BEGIN SELECT 1; SELECT x FROM missing; END
        1/- CALL 1: CALL p() !! SQLSTATE[42S02] [1146] Table 'shop.missing' doesn't exist
        1/- CALL 1: CALL p() !! SQLSTATE[42S02] [1146] Table 'shop.missing' doesn't exist
        1/- SELECT 1: SELECT 1; SELECT x FROM missing !! SQLSTATE[42S02] [1146] Table 'shop.missing' doesn't exist
        1/- SELECT 1: SELECT 1; SELECT 2; DO 3
        1/- CALL 1: CALL p() !! SQLSTATE[42S02] [1146] Table 'shop.missing' doesn't exist
        1/- CALL 1: CALL p() !! SQLSTATE[42S02] [1146] Table 'shop.missing' doesn't exist
        1/- SELECT 1: SELECT 1; SELECT x FROM missing !! SQLSTATE[42S02] [1146] Table 'shop.missing' doesn't exist
        1/- CALL 1: CALL p() ??
        1/- SELECT 1: SELECT 4
        1/- CALL 1: CALL p() ??
        """, output="""bool(false)
int(1146)
"""),

    # In ANSI_QUOTES mode "a\\" is a name, and the placeholder after it counts, as the server found it at
    # prepare time, or PDO's own reading of the text when it writes the values in itself.
    "ANSI_QUOTES": Case(r"""
        $db = my();
        $db->query("SET sql_mode = 'ANSI_QUOTES'");
        $select = $db->prepare('SELECT 1 AS "a\\", ?');
        $select->bind_param('s', $value);
        $value = 'val';
        $select->execute();
        var_dump($select->get_result()->fetch_all());
        $db->execute_query('SELECT 2 AS "b\\", ?', ['val']);
        $pdo = """ + PDO_MY + r""");
        $pdo->exec("SET sql_mode = 'ANSI_QUOTES'");
        $emulated = $pdo->prepare('SELECT 3 AS "c\\", ?');
        $emulated->execute(['val']);
        $pdo->setAttribute(PDO::ATTR_EMULATE_PREPARES, false);
        $native = $pdo->prepare('SELECT 4 AS "d\\", ?');
        $native->execute(['val']);
        $named = $pdo->prepare('SELECT 5 AS "e\\", :v');
        $named->execute(['v' => 'val']);
        var_dump($emulated->fetchAll(PDO::FETCH_NUM), $native->fetchAll(PDO::FETCH_NUM), $named->fetchAll(PDO::FETCH_NUM));
        """, r"""
        1/- OTHER 0: SET sql_mode = 'ANSI_QUOTES'
        1/- SELECT -: SELECT 1 AS "a\", 'val'
        1/- SELECT 1: SELECT 2 AS "b\", 'val'
        2/- OTHER 0: SET sql_mode = 'ANSI_QUOTES'
        2/- SELECT 1: SELECT 3 AS "c\", 'val'
        2/- SELECT 1: SELECT 4 AS "d\", 'val'
        2/- SELECT 1: SELECT 5 AS "e\", 'val'
        """),

    # Closed and then let go of, or let go of after it ran a statement, a connection stays in the report; one
    # that neither ran anything nor was closed leaves it.
    "connections that the page closed or let go of": MyCase("""
        $a = my();
        $a->query('DO 1');
        $a->close();
        $a = null;
        $b = my();
        mysqli_close($b);
        $b = null;
        $c = my();
        $c->query('DO 3');
        $c = null;
        $d = my();
        $d = null;
        $e = my();
        $e->query('DO 5');
        """, """
        1/- OTHER 0: DO 1
        3/- OTHER 0: DO 3
        5/- OTHER 0: DO 5
        """, connections=[1, 2, 3, 5]),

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
    """The reported texts that are not, in their order on their connection, among what the server received on one of
    its connections as a query or an execution. Statements sent on several connections reach the server's log in the
    order its threads ran them, which need not be the order sent. The server also has statements that a driver sends
    on its own, and those of transaction calls, which the report shows without a text."""
    received = {}
    for thread, command, argument in log:
        if command in ("Query", "Execute"):
            received.setdefault(thread, []).append(argument)
    threads, at, missing = {}, {}, []
    for query in report:
        text = as_text(query["text"])
        text = OWN_TEXTS.get((query["type"], text), text)
        if not text:
            continue
        link = query.get("connection_id")
        candidates = ([threads[link]] if link in threads else []) + [
            thread for thread in received if thread not in threads.values()]
        found = next(((thread, index) for thread in candidates for index in range(at.get(thread, 0), len(received[thread]))
                      if sent(text).fullmatch(received[thread][index])), None)
        if found is None:
            missing.append(text)
            continue
        threads.setdefault(link, found[0])
        at[found[0]] = found[1] + 1
    return missing


@pytest.mark.parametrize("name", CASES)
def test_mysql(lab, name):
    case = CASES[name]
    page = lab.run(case.code)
    report = check_report(page, case)

    # Only a statement that failed before anything was sent is missing from the server's log.
    never_sent = [query["text"] for query in report["queries"]
                  if re.search("once only|server has gone away|out of sync", query.get("error", {}).get("message", ""))]
    assert unmatched(queries(page), page.received[MariaDB]) == never_sent
    assert getattr(case, "output", "") in page.text
    assert case.connections in (None, [entry["id"] for entry in report["connections"]])
    assert lab.site.log("ERROR", "WARNING") == []


# For each character set of the connection, the first byte of a value, which with the backslash that escapes the
# quote after it makes one character where the set has such characters.
LEADS = {"gbk": "bf", "big5": "a4", "sjis": "95", "cp932": "95", "utf8mb4": "c3a9", "latin1": "bf"}


def raw(field):
    return field.encode() if isinstance(field, str) else base64.b64decode(field["base64"])


def test_values_in_the_connections_character_set(lab):
    """Each reported text, run again on a connection in the same character set, returns what the page got. One that PDO
    wrote is what the server logged; for the others, the server logs the value in hexadecimal."""
    page = lab.run("""
        foreach (json_decode('""" + json.dumps(LEADS) + """', true) as $set => $lead) {
            $value = hex2bin($lead) . "'), 1+1 AS injected -- ";
            $db = my();
            $db->set_charset($set);
            $select = $db->prepare('SELECT HEX(?)');
            $select->bind_param('s', $value);
            $select->execute();
            $got[] = $select->get_result()->fetch_all();
            $got[] = $db->execute_query('SELECT HEX(?)', [$value])->fetch_all();
            foreach ([true, false] as $emulated) {
                $pdo = new PDO('mysql:unix_socket=' . SOCKET . ";dbname=shop;charset=$set", 'app', '',
                               [PDO::ATTR_EMULATE_PREPARES => $emulated]);
                $query = $pdo->prepare('SELECT HEX(?)');
                $query->execute([$value]);
                $got[] = $query->fetchAll(PDO::FETCH_NUM);
            }
        }
        echo json_encode($got);
        """)
    reported = [raw(query["text"]) for query in queries(page)]
    assert len(reported) == 4 * len(LEADS)
    assert unmatched(queries(page)[2::4], page.received[MariaDB]) == []
    again = lab.run("""
        foreach (json_decode('""" + json.dumps(list(LEADS)) + """') as $i => $set) {
            $db = my();
            $db->set_charset($set);
            foreach (array_slice(json_decode('""" + json.dumps([base64.b64encode(text).decode() for text in reported]) + """'), 4 * $i, 4) as $text) {
                $got[] = $db->query(base64_decode($text))->fetch_all();
            }
        }
        echo json_encode($got);
        """)
    assert again.text == page.text and '"' + LEADS["gbk"].upper() + "27" in page.text


def test_a_cut_value_keeps_whole_characters(lab):
    """A value longer than the limit loses the character that would not fit whole, and an escape goes with the byte
    that it escapes, whichever way the driver sends the value. A GBK character may end in a backslash."""
    page = lab.run(r"""
        ini_set('orvane.lumo.max_bound_value_size', '0');
        $db = my();
        $db->set_charset('gbk');
        foreach (['aaaaaa' . hex2bin('bf5c'), 'aaaaaa\\'] as $start) {
            $value = $start . str_repeat('b', 20);
            $db->execute_query('SELECT HEX(?)', [$value]);
            $select = $db->prepare('SELECT HEX(?)');
            $select->bind_param('s', $value);
            $select->execute();
            $select->get_result();
            foreach ([true, false] as $emulated) {
                $pdo = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop;charset=gbk', 'app', '',
                               [PDO::ATTR_EMULATE_PREPARES => $emulated]);
                $pdo->prepare('SELECT HEX(?)')->execute([$value]);
            }
        }
        """)
    assert [raw(query["text"]) for query in queries(page)] == [b"SELECT HEX('aaaaaa...cut...')"] * 4 + [
        b"SELECT HEX('aaaaaa\\\\...cut...')"] * 4
