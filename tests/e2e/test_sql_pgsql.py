"""pgsql, and how statements are typed into transactions, checked against what the servers ran and did."""

import base64
import dataclasses
import json

import pytest
from harness import SANITIZED, plain
from harness.databases import PostgreSQL
from harness.rules import monitoring, rule
from sql_lab import check_report, lab, queries, statement_line  # noqa: F401 (lab)


@dataclasses.dataclass
class Case:
    code: str
    # As in sql_cases.
    statements: str
    # What PostgreSQL logged of the page's own statements: each text it was given, and "!! MESSAGE" for each
    # error that it raised. Its lookups in the catalog for pg_insert and its kin are left out.
    server: list
    transactions: dict = dataclasses.field(default_factory=dict)
    # The page's output, which shows what became of the data.
    output: str = ""
    # The ids of the connections in the report; not looked at when None.
    connections: list = None


CASES = {
    "table functions write texts as the extension does": Case(r"""
        $db = pg();
        pg_query($db, 'BEGIN; CREATE TABLE t (a INT, b TEXT)');
        pg_insert($db, 't', ['a' => 1, 'b' => 'C:\temp']);
        pg_insert($db, 't', ['a' => 2, 'b' => "it's"]);
        pg_insert($db, 't', ['a' => 3, 'b' => "C:\\x\0\\y"]);
        pg_insert($db, 't', ['a' => 4, 'b' => 'C:\temp'], PGSQL_DML_ESCAPE | PGSQL_DML_EXEC);
        pg_insert($db, 't', ['a' => '5', 'b' => "'raw'"], PGSQL_DML_NO_CONV | PGSQL_DML_EXEC);
        pg_update($db, 't', ['b' => 'x\y'], ['b' => 'C:\temp']);
        $rows = pg_select($db, 't', ['b' => 'x\y']);
        echo json_encode(pg_fetch_all_columns(pg_query($db, 'SELECT b FROM t ORDER BY a'))), count($rows);
        pg_query($db, 'ROLLBACK');
        """, r"""
        1/1 BEGIN 0: BEGIN; CREATE TABLE t (a INT, b TEXT)
        1/1 INSERT 1: INSERT INTO "t" ("a", "b") VALUES (1, E'C:\temp')
        1/1 INSERT 1: INSERT INTO "t" ("a", "b") VALUES (2, 'it''s')
        1/1 INSERT 1: INSERT INTO "t" ("a", "b") VALUES (3, E'C:\x')
        1/1 INSERT 1: INSERT INTO "t" ("a", "b") VALUES (4, 'C:\temp')
        1/1 INSERT 1: INSERT INTO "t" (a, b) VALUES (5, 'raw')
        1/1 UPDATE -: UPDATE "t" SET "b" = E'x\y' WHERE "b" = E'C:\temp'
        1/1 SELECT 1: SELECT * FROM "t" WHERE "b" = E'x\y'
        1/1 SELECT 5: SELECT b FROM t ORDER BY a
        1/1 ROLLBACK 0: ROLLBACK
        """, [
            "BEGIN; CREATE TABLE t (a INT, b TEXT)",
            """INSERT INTO "t" ("a","b") VALUES (1,E'C:\\temp');""",
            """INSERT INTO "t" ("a","b") VALUES (2,E'it''s');""",
            """INSERT INTO "t" ("a","b") VALUES (3,E'C:\\x');""",
            """INSERT INTO "t" ("a","b") VALUES (4,'C:\\temp');""",
            """INSERT INTO "t" (a,b) VALUES (5,'raw');""",
            """UPDATE "t" SET "b"=E'x\\y' WHERE "b"=E'C:\\temp';""",
            """SELECT * FROM "t" WHERE "b"=E'x\\y';""",
            "SELECT b FROM t ORDER BY a",
            "ROLLBACK",
        ], {1: 11}, """["xy","it's","C:x","C:\\\\temp","raw"]1"""),

    # An empty text is NULL under PGSQL_CONV_FORCE_NULL, and a condition on NULL is written with IS.
    "table functions forcing NULL": Case("""
        $db = pg();
        pg_query($db, 'BEGIN; CREATE TABLE t (a INT, b TEXT)');
        pg_insert($db, 't', ['a' => 1, 'b' => ''], PGSQL_CONV_FORCE_NULL | PGSQL_DML_EXEC);
        pg_insert($db, 't', ['a' => 2, 'b' => '']);
        pg_update($db, 't', ['b' => 'x'], ['b' => ''], PGSQL_CONV_FORCE_NULL | PGSQL_DML_EXEC);
        $rows = pg_select($db, 't', ['b' => null]);
        echo json_encode(pg_fetch_all_columns(pg_query($db, 'SELECT b FROM t ORDER BY a'))), count($rows);
        pg_query($db, 'ROLLBACK');
        """, """
        1/1 BEGIN 0: BEGIN; CREATE TABLE t (a INT, b TEXT)
        1/1 INSERT 1: INSERT INTO "t" ("a", "b") VALUES (1, NULL)
        1/1 INSERT 1: INSERT INTO "t" ("a", "b") VALUES (2, '')
        1/1 UPDATE -: UPDATE "t" SET "b" = 'x' WHERE "b" IS NULL
        1/1 SELECT 0: SELECT * FROM "t" WHERE "b" IS NULL
        1/1 SELECT 2: SELECT b FROM t ORDER BY a
        1/1 ROLLBACK 0: ROLLBACK
        """, [
            "BEGIN; CREATE TABLE t (a INT, b TEXT)",
            """INSERT INTO "t" ("a","b") VALUES (1,NULL);""",
            """INSERT INTO "t" ("a","b") VALUES (2,'');""",
            """UPDATE "t" SET "b"=E'x' WHERE "b" IS NULL;""",
            """SELECT * FROM "t" WHERE "b" IS NULL;""",
            "SELECT b FROM t ORDER BY a",
            "ROLLBACK",
        ], {1: 4}, '''["x",""]0'''),

    # A table or column that the catalog lacks, or flags that do not ask for the statement to run.
    "table functions that PHP refuses send and report nothing": Case("""
        $db = pg();
        pg_query($db, 'BEGIN; CREATE TABLE t (a INT UNIQUE)');
        var_dump(@pg_insert($db, 'missing', ['a' => 1]), @pg_insert($db, 't', ['b' => 1]));
        var_dump(pg_insert($db, 't', ['a' => 1], PGSQL_DML_ESCAPE), pg_insert($db, 't', ['a' => 1], 0));
        var_dump(pg_update($db, 't', ['a' => 1], ['a' => 2], PGSQL_DML_NO_CONV), @pg_delete($db, 't', ['b' => 1]));
        var_dump(@pg_select($db, 't', ['b' => 1]), @pg_select($db, 'missing', ['a' => 1]));
        set_error_handler(fn ($type, $message) => throw new ErrorException($message));
        attempt(fn () => pg_insert($db, 'missing', ['a' => 1]));
        pg_insert($db, 't', ['a' => 1]);
        attempt(fn () => pg_insert($db, 't', ['a' => 1]));
        // Now the transaction has failed, and with it the lookup, but for a call that looks up nothing.
        attempt(fn () => pg_insert($db, 't', ['a' => 2]));
        attempt(fn () => pg_select($db, 't', ['a' => 2]));
        attempt(fn () => pg_insert($db, 't', ['a' => 2], PGSQL_DML_ESCAPE | PGSQL_DML_EXEC));
        pg_query($db, 'ROLLBACK');
        """, """
        1/1 BEGIN 0: BEGIN; CREATE TABLE t (a INT UNIQUE)
        1/1 INSERT 1: INSERT INTO "t" ("a") VALUES (1)
        1/1 INSERT -: INSERT INTO "t" ("a") VALUES (1) !! ERROR:  duplicate key value violates unique constraint "t_a_key"...
        1/1 INSERT -: INSERT INTO "t" ("a") VALUES (2) !! ERROR:  current transaction is aborted...
        1/1 ROLLBACK 0: ROLLBACK
        """, [
            "BEGIN; CREATE TABLE t (a INT UNIQUE)",
            """INSERT INTO "t" ("a") VALUES (1);""",
            """INSERT INTO "t" ("a") VALUES (1);""",
            """!! duplicate key value violates unique constraint "t_a_key\"""",
            "!! current transaction is aborted, commands ignored until end of transaction block",
            "!! current transaction is aborted, commands ignored until end of transaction block",
            """INSERT INTO "t" ("a") VALUES (2);""",
            "!! current transaction is aborted, commands ignored until end of transaction block",
            "ROLLBACK",
        ], {1: 1}),

    # The text is one transaction: an error undoes what came before it in the text, back to a COMMIT, and the
    # server skips the rest.
    "a sent text that fails in the middle": Case("""
        $db = pg();
        function drain($db) { while ($result = pg_get_result($db)) echo pg_result_status($result); }
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        pg_send_query($db, 'INSERT INTO t VALUES (1); INSERT INTO t VALUES (2), (3); SELECT 1 / 0; INSERT INTO t VALUES (4)');
        drain($db);
        pg_send_query($db, 'INSERT INTO t VALUES (5); COMMIT; INSERT INTO t VALUES (6); SELECT 1 / 0');
        drain($db);
        pg_send_query($db, 'INSERT INTO t VALUES (7); INSERT INTO t VALUES (8)');
        drain($db);
        echo ' ', json_encode(pg_fetch_all_columns(pg_query($db, 'SELECT a FROM t')));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 INSERT -: INSERT INTO t VALUES (1) !! Undone: a later statement of the same text failed ~
        1/1 INSERT -: INSERT INTO t VALUES (2), (3) !! Undone: a later statement of the same text failed ~
        1/1 SELECT -: SELECT 1 / 0 !! ERROR:  division by zero ~
        1/1 INSERT -: INSERT INTO t VALUES (4) !! Not run: an earlier statement of the same text failed ~
        1/2 INSERT 1: INSERT INTO t VALUES (5) ~
        1/2 COMMIT 0: COMMIT ~
        1/3 INSERT -: INSERT INTO t VALUES (6) !! Undone: a later statement of the same text failed ~
        1/3 SELECT -: SELECT 1 / 0 !! ERROR:  division by zero ~
        1/4 INSERT 1: INSERT INTO t VALUES (7) ~
        1/4 INSERT 1: INSERT INTO t VALUES (8) ~
        1/- SELECT 3: SELECT a FROM t
        """, [
            "CREATE TEMPORARY TABLE t (a INT)",
            "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2), (3); SELECT 1 / 0; INSERT INTO t VALUES (4)",
            "!! division by zero",
            "INSERT INTO t VALUES (5); COMMIT; INSERT INTO t VALUES (6); SELECT 1 / 0",
            "!! division by zero",
            "INSERT INTO t VALUES (7); INSERT INTO t VALUES (8)",
            "SELECT a FROM t",
        ], {1: -1, 2: 1, 3: -1, 4: 2}, '117111711 ["5","7","8"]'),

    # END commits as COMMIT does: a later failure undoes only what follows it.
    "a sent text that commits with END": Case("""
        $db = pg();
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        pg_send_query($db, 'INSERT INTO t VALUES (1); END; INSERT INTO t VALUES (2); SELECT 1 / 0');
        while (pg_get_result($db));
        echo json_encode(pg_fetch_all_columns(pg_query($db, 'SELECT a FROM t')));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 INSERT 1: INSERT INTO t VALUES (1) ~
        1/1 OTHER 0: END ~
        1/2 INSERT -: INSERT INTO t VALUES (2) !! Undone: a later statement of the same text failed ~
        1/2 SELECT -: SELECT 1 / 0 !! ERROR:  division by zero ~
        1/- SELECT 1: SELECT a FROM t
        """, [
            "CREATE TEMPORARY TABLE t (a INT)",
            "INSERT INTO t VALUES (1); END; INSERT INTO t VALUES (2); SELECT 1 / 0",
            "!! division by zero",
            "SELECT a FROM t",
        ], {1: 1, 2: -1}, '["1"]'),

    # Each is answered before the server says that the transaction ended; the next one sent shows whether it did.
    # The server's own transaction for a text of several ends with it.
    "statements sent one at a time": Case("""
        $db = pg();
        function send($db, $sql) { pg_send_query($db, $sql); while (pg_get_result($db)); }
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        foreach (['BEGIN', 'INSERT INTO t VALUES (1)', 'END', 'INSERT INTO t VALUES (2)', 'BEGIN', 'ABORT',
                  'INSERT INTO t VALUES (3)', 'INSERT INTO t VALUES (4); SELECT 1'] as $sql) send($db, $sql);
        pg_send_query_params($db, 'INSERT INTO t VALUES ($1)', [5]);
        while (pg_get_result($db));
        echo pg_transaction_status($db), json_encode(pg_fetch_all_columns(pg_query($db, 'SELECT a FROM t')));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 BEGIN 0: BEGIN ~
        1/1 INSERT 1: INSERT INTO t VALUES (1) ~
        1/1 OTHER 0: END ~
        1/- INSERT 1: INSERT INTO t VALUES (2) ~
        1/2 BEGIN 0: BEGIN ~
        1/2 OTHER 0: ABORT ~
        1/- INSERT 1: INSERT INTO t VALUES (3) ~
        1/3 INSERT 1: INSERT INTO t VALUES (4) ~
        1/3 SELECT 1: SELECT 1 ~
        1/- INSERT 1: INSERT INTO t VALUES ('5') ~
        1/- SELECT 5: SELECT a FROM t
        """, [
            "CREATE TEMPORARY TABLE t (a INT)", "BEGIN", "INSERT INTO t VALUES (1)", "END", "INSERT INTO t VALUES (2)",
            "BEGIN", "ABORT", "INSERT INTO t VALUES (3)", "INSERT INTO t VALUES (4); SELECT 1", "SELECT a FROM t",
        ], {1: 1, 2: 0, 3: 2}, '0["1","2","3","4","5"]'),

    # AND CHAIN ends a transaction and opens the next one at once, which stays open after the text, as it is
    # no transaction of the text's own.
    "sent texts that chain": Case("""
        $db = pg();
        function send($db, $sql) { pg_send_query($db, $sql); while (pg_get_result($db)); }
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        foreach (['BEGIN', 'INSERT INTO t VALUES (1); COMMIT AND CHAIN; INSERT INTO t VALUES (2)', 'INSERT INTO t VALUES (3)',
                  'ROLLBACK AND CHAIN', 'INSERT INTO t VALUES (4)', 'ROLLBACK', 'INSERT INTO t VALUES (5)'] as $sql) send($db, $sql);
        echo pg_transaction_status($db), json_encode(pg_fetch_all_columns(pg_query($db, 'SELECT a FROM t')));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 BEGIN 0: BEGIN ~
        1/1 INSERT 1: INSERT INTO t VALUES (1) ~
        1/1 COMMIT 0: COMMIT AND CHAIN ~
        1/2 INSERT 1: INSERT INTO t VALUES (2) ~
        1/2 INSERT 1: INSERT INTO t VALUES (3) ~
        1/2 ROLLBACK 0: ROLLBACK AND CHAIN ~
        1/3 INSERT 1: INSERT INTO t VALUES (4) ~
        1/3 ROLLBACK 0: ROLLBACK ~
        1/- INSERT 1: INSERT INTO t VALUES (5) ~
        1/- SELECT 2: SELECT a FROM t
        """, [
            "CREATE TEMPORARY TABLE t (a INT)", "BEGIN",
            "INSERT INTO t VALUES (1); COMMIT AND CHAIN; INSERT INTO t VALUES (2)", "INSERT INTO t VALUES (3)",
            "ROLLBACK AND CHAIN", "INSERT INTO t VALUES (4)", "ROLLBACK", "INSERT INTO t VALUES (5)", "SELECT a FROM t",
        ], {1: 1, 2: 2, 3: 1}, '0["1","5"]'),

    # The server answers the COMMIT of a failed transaction with ROLLBACK, and commits nothing; with AND CHAIN it
    # opens the next one at once.
    "a commit that rolls back": Case("""
        $db = pg();
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        pg_query($db, 'BEGIN');
        pg_query($db, 'INSERT INTO t VALUES (1)');
        @pg_query($db, 'SELECT x FROM missing');
        echo pg_result_status(pg_query($db, 'COMMIT'), PGSQL_STATUS_STRING);
        pg_query($db, 'BEGIN');
        @pg_query($db, 'SELECT 1 / 0');
        echo pg_result_status(pg_query($db, 'END'), PGSQL_STATUS_STRING);
        pg_query($db, 'BEGIN');
        @pg_query($db, 'SELECT 1 / 0');
        echo pg_result_status(pg_query($db, 'COMMIT AND CHAIN'), PGSQL_STATUS_STRING), pg_transaction_status($db);
        pg_query($db, 'INSERT INTO t VALUES (3)');
        pg_query($db, 'ROLLBACK');
        pg_query($db, 'BEGIN');
        @pg_query($db, 'SELECT 1 / 0');
        pg_send_query($db, 'COMMIT AND CHAIN');
        echo pg_result_status(pg_get_result($db), PGSQL_STATUS_STRING);
        pg_get_result($db);
        pg_query($db, 'INSERT INTO t VALUES (4)');
        pg_query($db, 'ROLLBACK');
        pg_query($db, 'BEGIN');
        pg_query($db, 'INSERT INTO t VALUES (2)');
        echo pg_result_status(pg_query($db, 'COMMIT'), PGSQL_STATUS_STRING);
        echo json_encode(pg_fetch_all_columns(pg_query($db, 'SELECT a FROM t')));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 BEGIN 0: BEGIN
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/1 SELECT -: SELECT x FROM missing !! ERROR:  relation "missing" does not exist...
        1/1 COMMIT -: COMMIT !! Rolled back: the transaction had failed
        1/2 BEGIN 0: BEGIN
        1/2 SELECT -: SELECT 1 / 0 !! ERROR:  division by zero
        1/2 OTHER -: END !! Rolled back: the transaction had failed
        1/3 BEGIN 0: BEGIN
        1/3 SELECT -: SELECT 1 / 0 !! ERROR:  division by zero
        1/3 COMMIT -: COMMIT AND CHAIN !! Rolled back: the transaction had failed
        1/4 INSERT 1: INSERT INTO t VALUES (3)
        1/4 ROLLBACK 0: ROLLBACK
        1/5 BEGIN 0: BEGIN
        1/5 SELECT -: SELECT 1 / 0 !! ERROR:  division by zero
        1/5 COMMIT -: COMMIT AND CHAIN !! Rolled back: the transaction had failed ~
        1/6 INSERT 1: INSERT INTO t VALUES (4)
        1/6 ROLLBACK 0: ROLLBACK
        1/7 BEGIN 0: BEGIN
        1/7 INSERT 1: INSERT INTO t VALUES (2)
        1/7 COMMIT 0: COMMIT
        1/- SELECT 1: SELECT a FROM t
        """, [
            "CREATE TEMPORARY TABLE t (a INT)",
            "BEGIN",
            "INSERT INTO t VALUES (1)",
            "SELECT x FROM missing",
            '!! relation "missing" does not exist',
            "COMMIT",
            "BEGIN",
            "SELECT 1 / 0",
            "!! division by zero",
            "END",
            "BEGIN",
            "SELECT 1 / 0",
            "!! division by zero",
            "COMMIT AND CHAIN",
            "INSERT INTO t VALUES (3)",
            "ROLLBACK",
            "BEGIN",
            "SELECT 1 / 0",
            "!! division by zero",
            "COMMIT AND CHAIN",
            "INSERT INTO t VALUES (4)",
            "ROLLBACK",
            "BEGIN",
            "INSERT INTO t VALUES (2)",
            "COMMIT",
            "SELECT a FROM t",
        ], {1: 1, 2: 0, 3: 0, 4: 1, 5: 0, 6: 1, 7: 1}, 'ROLLBACKROLLBACKROLLBACK2ROLLBACKCOMMIT["2"]'),

    # When the page moves on before it has fetched every result, the server has undone the text or not: what was
    # fetched is no longer known either, also at the end of the request.
    "a sent text whose results are left": Case("""
        $db = pg();
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        pg_send_query($db, 'INSERT INTO t VALUES (3); SELECT 1 / 0; INSERT INTO t VALUES (4)');
        echo pg_result_status(pg_get_result($db));
        echo json_encode(pg_fetch_all_columns(@pg_query($db, 'SELECT a FROM t')));
        pg_send_query($db, 'INSERT INTO t VALUES (5), (6); SELECT 1 / 0');
        echo pg_result_status(pg_get_result($db));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 INSERT -: INSERT INTO t VALUES (3) ?? ~
        1/1 SELECT -: SELECT 1 / 0 ?? ~
        1/1 INSERT -: INSERT INTO t VALUES (4) ?? ~
        1/- SELECT 0: SELECT a FROM t
        1/2 INSERT -: INSERT INTO t VALUES (5), (6) ?? ~
        1/2 SELECT -: SELECT 1 / 0 ?? ~
        """, [
            "CREATE TEMPORARY TABLE t (a INT)",
            "INSERT INTO t VALUES (3); SELECT 1 / 0; INSERT INTO t VALUES (4)",
            "!! division by zero",
            "SELECT a FROM t",
            "INSERT INTO t VALUES (5), (6); SELECT 1 / 0",
            "!! division by zero",
        ], {1: -1, 2: -1}, "1[]1"),

    # A BEGIN among them keeps their transaction open on the connection, failed or not.
    "a sent text that opens a transaction": Case("""
        $db = pg();
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        pg_send_query($db, 'INSERT INTO t VALUES (1); BEGIN; INSERT INTO t VALUES (2); SELECT 1 / 0');
        while (pg_get_result($db));
        echo pg_transaction_status($db);
        pg_query($db, 'ROLLBACK');
        pg_send_query($db, 'INSERT INTO t VALUES (3); BEGIN; INSERT INTO t VALUES (4)');
        while (pg_get_result($db));
        pg_query($db, 'COMMIT');
        echo json_encode(pg_fetch_all_columns(pg_query($db, 'SELECT a FROM t')));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 INSERT -: INSERT INTO t VALUES (1) !! Undone: a later statement of the same text failed ~
        1/1 BEGIN -: BEGIN !! Undone: a later statement of the same text failed ~
        1/1 INSERT -: INSERT INTO t VALUES (2) !! Undone: a later statement of the same text failed ~
        1/1 SELECT -: SELECT 1 / 0 !! ERROR:  division by zero ~
        1/1 ROLLBACK 0: ROLLBACK
        1/2 INSERT 1: INSERT INTO t VALUES (3) ~
        1/2 BEGIN 0: BEGIN ~
        1/2 INSERT 1: INSERT INTO t VALUES (4) ~
        1/2 COMMIT 0: COMMIT
        1/- SELECT 2: SELECT a FROM t
        """, [
            "CREATE TEMPORARY TABLE t (a INT)",
            "INSERT INTO t VALUES (1); BEGIN; INSERT INTO t VALUES (2); SELECT 1 / 0",
            "!! division by zero",
            "ROLLBACK",
            "INSERT INTO t VALUES (3); BEGIN; INSERT INTO t VALUES (4)",
            "COMMIT",
            "SELECT a FROM t",
        ], {1: 0, 2: 2}, '3["3","4"]'),

    "a text sent inside a transaction belongs to it": Case("""
        $db = pg();
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        pg_query($db, 'BEGIN');
        pg_send_query($db, 'INSERT INTO t VALUES (1); INSERT INTO t VALUES (2), (3)');
        while (pg_get_result($db));
        pg_query($db, 'COMMIT');
        echo pg_fetch_result(pg_query($db, 'SELECT count(*) FROM t'), 0, 0);
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/1 BEGIN 0: BEGIN
        1/1 INSERT 1: INSERT INTO t VALUES (1) ~
        1/1 INSERT 2: INSERT INTO t VALUES (2), (3) ~
        1/1 COMMIT 0: COMMIT
        1/- SELECT 1: SELECT count(*) FROM t
        """, [
            "CREATE TEMPORARY TABLE t (a INT)",
            "BEGIN",
            "INSERT INTO t VALUES (1); INSERT INTO t VALUES (2), (3)",
            "COMMIT",
            "SELECT count(*) FROM t",
        ], {1: 3}, "3"),

    # Reported in the order of sending, and unknown when its connection goes before it is fetched. Connections
    # that ran a statement stay in the report after the page lets go of them.
    "sent statements keep their place": Case("""
        function connect() { return pg_connect('host=' . PG_HOST . ' user=app dbname=postgres', PGSQL_CONNECT_FORCE_NEW); }
        function lost() { pg_send_query(connect(), 'SELECT 3'); }
        $db = pg();
        pg_send_query($db, 'SELECT 1');
        pg_query(connect(), 'SELECT 2');
        echo pg_fetch_result(pg_get_result($db), 0, 0);
        lost();
        // Which replaces the one that lost() opened as the default connection.
        connect();
        pg_query($db, 'SELECT 4');
        """, """
        1/- SELECT 1: SELECT 1 ~
        2/- SELECT 1: SELECT 2
        3/- SELECT -: SELECT 3 ?? ~
        1/- SELECT 1: SELECT 4
        """, ["SELECT 1", "SELECT 2", "SELECT 3", "SELECT 4"], output="1"),

    "copies": Case(r"""
        $db = pg();
        pg_query($db, 'CREATE TEMPORARY TABLE t (a INT, b TEXT)');
        var_dump(pg_copy_from($db, 't', ["1\tone\n", "2\t\\N"]), pg_copy_from($db, 't', ["3|-"], '|', '-'));
        echo json_encode(pg_copy_to($db, 't')), json_encode(pg_copy_to($db, 't', ',', 'nil'));
        var_dump(@pg_copy_from($db, 't', ["4"]), pg_copy_from($db, 't', []), @pg_copy_to($db, 'missing'));
        attempt(fn () => pg_copy_to($db, 't', ',,'));
        """, r"""
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT, b TEXT)
        1/- OTHER -: COPY t FROM STDIN DELIMITER E'	' NULL AS E'\\N'
        1/- OTHER -: COPY t FROM STDIN DELIMITER E'|' NULL AS E'-'
        1/- OTHER 3: COPY t TO STDOUT DELIMITER E'	' NULL AS E'\\N'
        1/- OTHER 3: COPY t TO STDOUT DELIMITER E',' NULL AS E'nil'
        1/- OTHER -: COPY t FROM STDIN DELIMITER E'	' NULL AS E'\\N' !! ERROR:  missing data for column "b"...
        1/- OTHER -: COPY t FROM STDIN DELIMITER E'	' NULL AS E'\\N'
        1/- OTHER -: COPY missing TO STDOUT DELIMITER E'	' NULL AS E'\\N' !! ERROR:  relation "missing" does not exist
        """, [
            "CREATE TEMPORARY TABLE t (a INT, b TEXT)",
            r"COPY t FROM STDIN DELIMITER E'	' NULL AS E'\\N'",
            r"COPY t FROM STDIN DELIMITER E'|' NULL AS E'-'",
            r"COPY t TO STDOUT DELIMITER E'	' NULL AS E'\\N'",
            r"COPY t TO STDOUT DELIMITER E',' NULL AS E'nil'",
            r"COPY t FROM STDIN DELIMITER E'	' NULL AS E'\\N'",
            '!! missing data for column "b"',
            r"COPY t FROM STDIN DELIMITER E'	' NULL AS E'\\N'",
            r"COPY missing TO STDOUT DELIMITER E'	' NULL AS E'\\N'",
            '!! relation "missing" does not exist',
        ], output=r"""["1\tone\n","2\t\\N\n","3\t\\N\n"]["1,one\n","2,nil\n","3,nil\n"]"""),

    # Closed and then let go of, a link stays in the report, also the default one closed without naming it.
    # pgsql itself holds every other link to the end of the request.
    "links that the page closed": Case("""
        $a = pg();
        pg_close($a);
        $a = null;
        $b = pg();
        pg_close();
        $b = null;
        $c = pg();
        pg_query($c, 'SELECT 3');
        """, """
        3/- SELECT 1: SELECT 3
        """, ["SELECT 3"], connections=[1, 2, 3]),
}


def server_statements(page):
    ran = []
    for _, level, text in page.received[PostgreSQL]:
        if level == "LOG" and text.startswith("statement: ") and "pg_attribute" not in text:
            ran.append(text.removeprefix("statement: "))
        elif level == "ERROR":
            ran.append("!! " + text.split(" at character ")[0])
    return ran


@pytest.mark.parametrize("name", CASES)
def test_pgsql(lab, name):
    case = CASES[name]
    page = lab.run(case.code)
    report = check_report(page, case)
    assert server_statements(page) == case.server
    assert case.output in page.text
    assert case.connections in (None, [entry["id"] for entry in report["connections"]])
    assert lab.site.log("ERROR", "WARNING") == []


# `run` notes after each statement whether the server holds a transaction open.
SERVERS = {
    "PostgreSQL": """
        $db = pg();
        function run($sql) { global $db, $open; @pg_query($db, $sql); $open[] = pg_transaction_status($db) != PGSQL_TRANSACTION_IDLE; }
        """,
    "PDO PostgreSQL": """
        $db = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app', options: [PDO::ATTR_ERRMODE => PDO::ERRMODE_SILENT]);
        function run($sql) { global $db, $open; $db->exec($sql); $open[] = $db->inTransaction(); }
        """,
    "MariaDB": """
        $db = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app', options: [PDO::ATTR_ERRMODE => PDO::ERRMODE_SILENT]);
        function run($sql) { global $db, $open; $db->exec($sql); $open[] = $db->inTransaction(); }
        """,
    "SQLite": """
        $db = new PDO('sqlite::memory:', options: [PDO::ATTR_ERRMODE => PDO::ERRMODE_SILENT]);
        function run($sql) { global $db, $open; $db->exec($sql); $open[] = $db->inTransaction(); }
        """,
}

TYPED = [
    ("CREATE TEMPORARY TABLE t (a INT)", "CREATE"),
    ("/* controller=post */ UPDATE t SET a = 0", "UPDATE"),
    ("-- note\nBEGIN", "BEGIN"),
    ("INSERT INTO t VALUES (1)", "INSERT"),
    ("SAVEPOINT a", "OTHER"),
    ("INSERT INTO t VALUES (2)", "INSERT"),
    ("ROLLBACK TO SAVEPOINT a", "OTHER"),
    ("RELEASE SAVEPOINT a", "OTHER"),
    ("/* done */ COMMIT", "COMMIT"),
    ("INSERT INTO t VALUES (3)", "INSERT"),
    ("/**/BEGIN", "BEGIN"),
    ("SAVEPOINT b", "OTHER"),
    ("ROLLBACK TO b", "OTHER"),
    ("-- undo\n/* all */ ROLLBACK", "ROLLBACK"),
]


# What each server has beyond those: its own words for COMMIT and ROLLBACK, texts of several statements, and
# transactions that it opens by itself. A statement marked "chain" ends its transaction while the server opens the
# next; "split" commits what is open and opens the next, to which it belongs; "own" opens and ends one of its own;
# "implicit" runs after the server has committed what was open.
OWN_WORDS = {
    "PostgreSQL": [
        ("BEGIN", "BEGIN"),
        ("INSERT INTO t VALUES (4)", "INSERT"),
        ("END", "OTHER"),
        ("INSERT INTO t VALUES (5)", "INSERT"),
        ("BEGIN ISOLATION LEVEL SERIALIZABLE", "BEGIN"),
        ("ABORT", "OTHER"),
        ("BEGIN; INSERT INTO t VALUES (6); COMMIT", "BEGIN", "own"),
        ("INSERT INTO t VALUES (7); BEGIN", "INSERT"),
        ("COMMIT AND CHAIN", "COMMIT", "chain"),
        ("INSERT INTO t VALUES (8)", "INSERT"),
        ("ROLLBACK AND CHAIN", "ROLLBACK", "chain"),
        ("SELECT 1; END", "SELECT"),
        ("INSERT INTO t VALUES (9)", "INSERT"),
        ("BEGIN", "BEGIN"),
        ("INSERT INTO t VALUES (10); COMMIT; BEGIN", "INSERT", "chain"),
        ("INSERT INTO t VALUES (11)", "INSERT"),
        ("INSERT INTO t VALUES (12); COMMIT AND CHAIN; INSERT INTO t VALUES (13)", "INSERT", "chain"),
        ("INSERT INTO t VALUES (14)", "INSERT"),
        ("END AND CHAIN", "OTHER", "chain"),
        ("INSERT INTO t VALUES (15)", "INSERT"),
        ("ROLLBACK", "ROLLBACK"),
    ],
    "MariaDB": [
        ("BEGIN", "BEGIN"),
        ("INSERT INTO t VALUES (4)", "INSERT"),
        ("COMMIT AND CHAIN", "COMMIT", "chain"),
        ("INSERT INTO t VALUES (5)", "INSERT"),
        ("ROLLBACK AND CHAIN", "ROLLBACK", "chain"),
        ("CREATE TABLE IF NOT EXISTS u (a INT)", "CREATE", "implicit"),
        ("START TRANSACTION; INSERT INTO t VALUES (6)", "BEGIN"),
        ("START TRANSACTION", "BEGIN", "split"),
        ("ROLLBACK", "ROLLBACK"),
        ("BEGIN; INSERT INTO t VALUES (7); COMMIT", "BEGIN", "own"),
        ("XA START 'x'", "OTHER"),
        ("INSERT INTO t VALUES (8)", "INSERT"),
        ("XA END 'x'", "OTHER"),
        ("XA ROLLBACK 'x'", "OTHER"),
        ("XA START 'y'", "OTHER"),
        ("INSERT INTO t VALUES (8)", "INSERT"),
        ("XA END 'y'", "OTHER"),
        ("XA COMMIT 'y' ONE PHASE", "OTHER"),
        ("SET autocommit = 0", "OTHER"),
        ("INSERT INTO t VALUES (9)", "INSERT"),
        ("DROP TABLE u", "DROP", "implicit"),
        ("INSERT INTO t VALUES (10)", "INSERT"),
        ("SET autocommit = 1", "OTHER", "implicit"),
        ("INSERT INTO t VALUES (11)", "INSERT"),
        ("BEGIN", "BEGIN"),
        ("INSERT INTO t VALUES (12); COMMIT; BEGIN", "INSERT", "chain"),
        ("INSERT INTO t VALUES (13)", "INSERT"),
        ("INSERT INTO t VALUES (14); COMMIT AND CHAIN; INSERT INTO t VALUES (15)", "INSERT", "chain"),
        ("INSERT INTO t VALUES (16)", "INSERT"),
        ("ROLLBACK", "ROLLBACK"),
    ],
    "SQLite": [
        ("BEGIN IMMEDIATE", "BEGIN"),
        ("INSERT INTO t VALUES (4)", "INSERT"),
        ("END TRANSACTION", "OTHER"),
        ("INSERT INTO t VALUES (5)", "INSERT"),
        ("BEGIN; INSERT INTO t VALUES (6); END", "BEGIN", "own"),
        ("INSERT INTO t VALUES (7); BEGIN", "INSERT"),
        ("END", "OTHER"),
        ("BEGIN", "BEGIN"),
        # Its END closes the trigger's body, not the transaction.
        ("CREATE TRIGGER u AFTER INSERT ON t BEGIN SELECT 1; END", "CREATE"),
        ("INSERT INTO t VALUES (8); COMMIT; BEGIN", "INSERT", "chain"),
        ("INSERT INTO t VALUES (9)", "INSERT"),
        ("ROLLBACK", "ROLLBACK"),
    ],
}


OWN_WORDS["PDO PostgreSQL"] = OWN_WORDS["PostgreSQL"]


def transactions_of(open_after, marks):
    """A label for each statement that ran inside a transaction, new for each transaction that has any."""
    labels, count, before = [], 0, False
    for after, mark in zip(open_after, marks):
        if mark in ("own", "split") or (after and not before):
            count += 1
        labels.append(None if mark == "implicit" else count if before or after or mark == "own" else None)
        count += mark == "chain"
        before = after
    return numbered(labels)


def numbered(labels):
    order = list(dict.fromkeys(filter(None, labels)))
    return [order.index(label) + 1 if label else None for label in labels]


@pytest.mark.parametrize("server", SERVERS)
def test_statements_are_typed_into_transactions_as_the_server_runs_them(lab, server):
    rows = TYPED + OWN_WORDS[server]
    code = SERVERS[server] + "".join(f"run({json.dumps(sql)});" for sql, *_ in rows) + "echo json_encode($open);"
    page = lab.run(code)
    reported = queries(page)
    assert [query["type"] for query in reported] == [kind for _, kind, *_ in rows]
    assert [statement_line(query) for query in reported if query["status"] != "SUCCESS"] == []
    marks = [mark[0] if mark else None for _, _, *mark in rows]
    open_after = json.loads(page.text)
    labels = numbered([query.get("transaction_id") for query in reported])
    expected = transactions_of(open_after, marks)
    assert labels == expected, f"{labels}\n{expected}\n{open_after}"


# PHP 8.5.7's pdo_pgsql reads past the end of a statement's columns when an emulated prepare runs again after its
# table gained some: the name that it finds has a length of some 10^18 bytes, and the web server's write sends what
# can be read of them. The page and the worker must fare as without us while the body and the trace copy it.
WRONG_LENGTH = """
    $db = new PDO('pgsql:host=' . PG_HOST . ';dbname=postgres', 'app', '', [PDO::ATTR_EMULATE_PREPARES => true]);
    $db->exec('CREATE TEMPORARY TABLE t (a INT)');
    $statement = $db->prepare('SELECT * FROM t');
    $statement->execute();
    $db->exec('ALTER TABLE t ADD b INT, ADD c INT');
    $statement->execute();
    var_dump($statement->getColumnMeta(2)['name']);
    echo "end\\n";"""
COPY_ALL = {"orvane.lumo.collect_raw_output": 1, "orvane.codetracing.enable_request": 1,
            "orvane.codetracing.max_freq": 0, "orvane.codetracing.max_string_length": 1 << 22,
            "orvane.codetracing.buffer_size": "64M"}
TRACED = {"method": "POST", "headers": {"Content-Type": "application/x-www-form-urlencoded"}, "body": b"dump_data=1"}


@pytest.mark.skipif(SANITIZED, reason="without PHP's own allocator, PHP itself dies of its read past the columns")
@pytest.mark.parametrize("sapi", ["builtin", "cgi", "fastcgi", "fpm"])
def test_output_whose_length_php_got_wrong(lab, start, sapi):
    host = lab.server(PostgreSQL).directory
    site = start(sapi, modules=["pdo", "pdo_pgsql"], inspector=True, ini=COPY_ALL,
                 config={"monitor": {"rules": []}, "codetracing": {"functions": ["var_dump"]}})
    bare = start(sapi, modules=["pdo", "pdo_pgsql"], extension=False)
    for each in site, bare:
        each.write("page.php", f"<?php const PG_HOST = '{host}';" + WRONG_LENGTH)
    served = site.script("echo 'served';")
    for _ in range(3):
        expected = bare.get("/page.php", **TRACED)
        page = site.visit("/page.php", **TRACED | {"headers": TRACED["headers"] | site.inspected["headers"]})
        assert page.status == expected.status == 200 and page.body.startswith(b"string(")
        outputs = [record["output"] for record in page.report.trace if record["type"] == "SAPI_WRITE_START"]
        (at,) = [index for index, output in enumerate(outputs) if isinstance(output, dict)]
        # The body's copy ends where output that cannot be read whole begins: how much of it went out is unknown.
        copy = base64.b64decode(page.report.one("rshutdown_data")["response"]["body"]["body"])
        assert page.body.startswith(copy) and copy.decode() == outputs[at - 1]
        # The trace keeps of the name what can be read, up to the limit, in the call's argument as in the output.
        (dump,) = [record for record in page.report.trace if record.get("function", {}).get("name") == "var_dump"]
        for name in dump["arguments"][0], outputs[at]:
            assert name["length"] == 2**31 - 1 and len(base64.b64decode(name["cut"]["base64"])) <= 1 << 22
        assert page.report.ended
        assert site.get(served).text == "served"


# The same name inside an object that a slow call takes, which the page never touches: the event's JSON of the
# object must not read the name's bytes past the end of memory.
WRONG_LENGTH_INSIDE = WRONG_LENGTH.replace("var_dump($statement->getColumnMeta(2)['name']);", """
    function slow($object, $text) { usleep(30000); }
    $name = $statement->getColumnMeta(2)['name'];
    slow((object)['name' => $name, 'ok' => 1], $name);
    echo strlen($name) > 1 << 40 ? 'wrong' : 'right';""")


@pytest.mark.skipif(SANITIZED, reason="without PHP's own allocator, PHP itself dies of its read past the columns")
@pytest.mark.parametrize("sapi", ["cgi", "fpm"])
def test_a_value_whose_length_php_got_wrong_is_left_out_of_an_event(lab, start, sapi):
    host = lab.server(PostgreSQL).directory
    slow = monitoring(rule("function-slow-exec", match="slow", threshold=20))
    site = start(sapi, modules=["pdo", "pdo_pgsql"], config=slow)
    bare = start(sapi, modules=["pdo", "pdo_pgsql"], extension=False)
    for each in site, bare:
        each.write("page.php", f"<?php const PG_HOST = '{host}';" + WRONG_LENGTH_INSIDE)
    served = site.script("echo 'served';")
    wrong = 0
    # Until the length has been wrong three times, in a bounded number of runs.
    for _ in range(30):
        expected = bare.get("/page.php")
        page = site.visit("/page.php")
        assert expected.status == page.status == 200 and {expected.text, page.text} <= {"wrongend\n", "rightend\n"}
        # The length is wrong in most runs, and then neither the object nor the text, which no message could hold, is
        # written; else it may be any length that can be read.
        shown = plain(page.report.one("slow_function_exec")["function"]["arguments"])
        if page.text.startswith("wrong"):
            wrong += 1
            assert shown == {0: ("json", "{}"), 1: ...}
        assert site.get(served).text == "served"
        if wrong == 3:
            break
    assert wrong == 3, "PHP got the length right in most runs: the fixture no longer shows the fault"
