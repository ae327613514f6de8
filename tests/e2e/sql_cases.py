"""For each driver: a few lines of PHP, and the report they must produce.

A statement is written as "CONNECTION/TRANSACTION TYPE ROWS: TEXT", with "-" for what is absent, followed by
" !! ERROR" when it failed, " ??" when its outcome is unknown, and " ~" when it was sent without waiting.
"""

import dataclasses


@dataclasses.dataclass
class Case:
    code: str
    statements: str
    # Their rows, by id.
    transactions: dict = dataclasses.field(default_factory=dict)
    # "ID DRIVER DSN"; not looked at when None.
    connections: list = None
    # What the extension logs as errors.
    errors: list = dataclasses.field(default_factory=list)


# SOCKET and PG_HOST are defined before it, and the report has their names in place of their values.
PRELUDE = """
function attempt($call) { try { $call(); } catch (Throwable $e) { echo get_class($e), ': ', $e->getMessage(), "\\n"; } }
function my() { return new mysqli('localhost', 'app', 'hunter2', 'shop', 3306, SOCKET); }
function pg() { return pg_connect('host=' . PG_HOST . ' user=app password=hunter2 dbname=postgres'); }
class Noisy { function __destruct() { echo "destroyed\\n"; } function __toString() { return 'noisy'; } }
"""

MY = "MYSQLI mysqli:user=app;host=localhost;port=3306;unix_socket=SOCKET;dbname=shop"
PG = "PGSQL pgsql:host=PG_HOST user=app dbname=postgres"

CASES = {
    "pdo": Case("""
        $db = new PDO('mysql:unix_socket=' . SOCKET . ';password=hunter2;dbname=shop', 'app');
        $db->exec('CREATE TEMPORARY TABLE t (a INT PRIMARY KEY, b TEXT)');
        attempt(fn () => $db->commit());
        $db->beginTransaction();
        $insert = $db->prepare('INSERT INTO t VALUES (:a, :b)');
        $insert->execute(['a' => 1, ':b' => 'one']);
        $insert->bindParam('a', $a, PDO::PARAM_INT);
        $insert->bindValue(':b', 'bytes', PDO::PARAM_LOB);
        foreach ([2, 3, 3] as $a) attempt(fn () => $insert->execute());
        var_dump($insert->errorInfo());
        attempt(fn () => $insert->execute([]));
        $db->commit();
        attempt(fn () => $db->query('SELECT * FROM missing'));
        var_dump($db->errorCode());
        attempt(fn () => $db->query(''));
        $db->exec('BEGIN');
        $db->exec('DELETE FROM t WHERE a = 9');
        $db->rollBack();
        $rows = $db->query('SELECT a FROM t');
        $rows->execute();
        echo json_encode($rows->fetchAll());
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT PRIMARY KEY, b TEXT)
        1/1 BEGIN -:
        1/1 INSERT 1: INSERT INTO t VALUES ('1', 'one')
        1/1 INSERT 1: INSERT INTO t VALUES (2, <blob>)
        1/1 INSERT 1: INSERT INTO t VALUES (3, <blob>)
        1/1 INSERT -: INSERT INTO t VALUES (3, <blob>) !! SQLSTATE[23000] [1062] Duplicate entry '3' for key 'PRIMARY'
        1/1 INSERT -: INSERT INTO t VALUES (:a, :b) !! SQLSTATE[42000] [1064] ...
        1/1 COMMIT -:
        1/- SELECT -: SELECT * FROM missing !! SQLSTATE[42S02] [1146] Table 'shop.missing' doesn't exist
        1/2 BEGIN 0: BEGIN
        1/2 DELETE 0: DELETE FROM t WHERE a = 9
        1/2 ROLLBACK -:
        1/- SELECT 3: SELECT a FROM t
        """, {1: 3, 2: 0}, ["1 PDO mysql:unix_socket=SOCKET;dbname=shop"]),

    "pdo subclasses and silent errors": Case("""
        class Loud extends PDOStatement {
            function rowCount(): int { echo 'called'; return 7; }
            function errorInfo(): array { echo 'called'; return []; }
        }
        $db = Pdo\\Pgsql::connect('pgsql:host=' . PG_HOST . ' password=hunter2 dbname=postgres', 'app', options: [
            PDO::ATTR_ERRMODE => PDO::ERRMODE_SILENT, PDO::ATTR_STATEMENT_CLASS => [Loud::class]]);
        $select = $db->prepare('SELECT 1 / ?, true = ?');
        $select->bindValue(2, 'yes', PDO::PARAM_BOOL);
        $select->bindValue(1, '1', PDO::PARAM_INT | PDO::PARAM_INPUT_OUTPUT);
        var_dump($select->execute(), $select->execute([0, 'f']), $select->errorCode(), $db->errorCode());
        """, """
        1/- SELECT 1: SELECT 1 / '1', true = 'yes'
        1/- SELECT -: SELECT 1 / '0', true = 'f' !! SQLSTATE[22012] [7] ERROR:  division by zero
        """, connections=["1 PDO pgsql:host=PG_HOST dbname=postgres"]),

    "awkward values": Case("""
        $db = new PDO('sqlite::memory:');
        $select = $db->prepare('SELECT ?');
        foreach ([null, [1], new Noisy, "\\xff'\\0hidden", fopen('php://memory', 'r'), str_repeat('x', 2000)] as $value) {
            $select->execute([$value]);
        }
        $select->bindValue(1, new stdClass, PDO::PARAM_INT);
        $select->execute();
        $select->bindParam(1, $value);
        $value = new stdClass;
        attempt(fn () => $select->execute());
        var_dump(error_get_last()['line']);
        """, f"""
        1/- SELECT -: SELECT NULL
        1/- SELECT -: SELECT 'Array'
        1/- SELECT -: SELECT 'noisy'
        1/- SELECT -: SELECT ('\\xff''' || char(0) || 'hidden')
        1/- SELECT -: SELECT 'Resource id #...
        1/- SELECT -: SELECT '{"x" * 1015}...cut...'
        1/- SELECT -: SELECT 1
        """),

    "pdo positions and types that PHP converts": Case("""
        $db = new PDO('sqlite::memory:');
        $select = $db->prepare('SELECT ?, ?');
        $select->bindValue(1.0, '7', (string) PDO::PARAM_INT);
        $select->bindValue(true, '8', PDO::PARAM_INT);
        $select->bindValue(2, 'x');
        $select->execute();
        """, """
        1/- SELECT -: SELECT 8, 'x'
        """),

    "reused handles": Case("""
        attempt(fn () => new PDO('sqlite:/missing/a.db'));
        foreach (['first', 'second'] as $name) {
            $db = new PDO('sqlite::memory:');
            $db->prepare("SELECT '$name'")->execute();
            $db->prepare("SELECT '$name', 2")->execute();
            $db = null;
        }
        """, """
        2/- SELECT -: SELECT 'first'
        2/- SELECT -: SELECT 'first', 2
        3/- SELECT -: SELECT 'second'
        3/- SELECT -: SELECT 'second', 2
        """, connections=["2 PDO sqlite::memory:", "3 PDO sqlite::memory:"]),

    "mysqli": Case("""
        $db = my();
        $db->query('CREATE TEMPORARY TABLE t (a INT PRIMARY KEY, b TEXT)');
        $db->begin_transaction();
        $insert = $db->prepare('INSERT INTO t VALUES (?, ?)');
        $insert->bind_param('id', $a, $b);
        foreach ([[1, 0.5], ['2x', 1e20], [2, 0]] as [$a, $b]) attempt(fn () => $insert->execute());
        var_dump($insert->errno, $insert->affected_rows);
        $insert->execute([3, 4]);
        $insert->prepare('DELETE FROM t WHERE a = 3');
        $insert->execute();
        $db->rollback();
        $db->execute_query('SELECT ? UNION SELECT 6', [5]);
        attempt(fn () => $db->real_query('DROP TABLE missing'));
        var_dump($db->errno, $db->error_list);
        $made = new mysqli_stmt($db, 'DO 1');
        $made->execute();
        $empty = $db->stmt_init();
        $empty->prepare('DO ?');
        $empty->bind_param('b', $a);
        $empty->execute();
        $db->multi_query('DELETE FROM t; SELECT 1');
        $db->close();
        attempt(fn () => $db->query('SELECT 1'));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT PRIMARY KEY, b TEXT)
        1/1 BEGIN -:
        1/1 INSERT 1: INSERT INTO t VALUES (1, 0.5)
        1/1 INSERT 1: INSERT INTO t VALUES (2, 1e+20)
        1/1 INSERT -: INSERT INTO t VALUES (2, 0) !! Duplicate entry '2' for key 'PRIMARY'
        1/1 INSERT 1: INSERT INTO t VALUES ('3', '4')
        1/1 DELETE 1: DELETE FROM t WHERE a = 3
        1/1 ROLLBACK -:
        1/- SELECT 2: SELECT '5' UNION SELECT 6
        1/- DROP -: DROP TABLE missing !! Unknown table 'shop.missing'
        1/- OTHER 0: DO 1
        1/- OTHER 0: DO ''
        1/- OTHER 0: DELETE FROM t; SELECT 1 ??
        """, {1: 4}, [f"1 {MY}"]),

    "mysqli procedural": Case("""
        mysqli_report(MYSQLI_REPORT_OFF);
        @mysqli_connect('localhost', socket: '/missing');
        $unused = mysqli_init();
        $db = mysqli_init();
        mysqli_real_connect($db, '', 'app', 'hunter2', 'shop', null, SOCKET);
        mysqli_real_query($db, 'CREATE TEMPORARY TABLE t (a INT)');
        mysqli_begin_transaction($db);
        $insert = mysqli_prepare($db, 'INSERT INTO t VALUES (?)');
        mysqli_stmt_bind_param($insert, 's', $a);
        $a = 1;
        mysqli_stmt_execute($insert);
        mysqli_commit($db);
        $delete = mysqli_stmt_init($db);
        mysqli_stmt_prepare($delete, 'DELETE FROM t WHERE a = ?');
        mysqli_stmt_execute($delete, [1]);
        mysqli_rollback($db);
        var_dump(mysqli_query($db, 'SELECT b FROM t'), mysqli_errno($db));
        mysqli_autocommit($db, 1);
        $other = mysqli_connect('localhost', socket: SOCKET);
        mysqli_autocommit($other, false);
        mysqli_multi_query($other, 'SELECT 1');
        $late = new mysqli();
        $late->real_connect('localhost', 'late', socket: SOCKET);
        $later = new mysqli();
        $later->connect('localhost', 'later', socket: SOCKET);
        """, """
        2/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        2/1 BEGIN -:
        2/1 INSERT 1: INSERT INTO t VALUES ('1')
        2/1 COMMIT 0:
        2/- DELETE 1: DELETE FROM t WHERE a = '1'
        2/- ROLLBACK 0:
        2/- SELECT -: SELECT b FROM t !! Unknown column 'b' in ...
        2/- COMMIT -: SET autocommit = ON
        3/- BEGIN -: SET autocommit = OFF
        3/- OTHER -: SELECT 1
        """, {1: 1},
        ["1 MYSQLI -", "2 MYSQLI mysqli:user=app;unix_socket=SOCKET;dbname=shop",
         "3 MYSQLI mysqli:host=localhost;unix_socket=SOCKET", "4 MYSQLI mysqli:user=late;host=localhost;unix_socket=SOCKET",
         "5 MYSQLI mysqli:user=later;host=localhost;unix_socket=SOCKET"]),

    "mysqli autocommit": Case("""
        $db = my();
        $db->query('CREATE TEMPORARY TABLE t (a INT)');
        $db->autocommit(true);
        $db->autocommit(false);
        $db->query('INSERT INTO t VALUES (1), (2), (3)');
        $db->prepare('INSERT INTO t VALUES (4), (5)')->execute();
        $db->commit();
        $db->query('ROLLBACK');
        $db->query('DELETE FROM t');
        $db->autocommit(true);
        $db->query('DO 1');
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/- COMMIT -: SET autocommit = ON
        1/- BEGIN -: SET autocommit = OFF
        1/1 INSERT 3: INSERT INTO t VALUES (1), (2), (3)
        1/1 INSERT 2: INSERT INTO t VALUES (4), (5)
        1/1 COMMIT 0:
        1/- ROLLBACK 0: ROLLBACK
        1/2 DELETE 5: DELETE FROM t
        1/2 COMMIT -: SET autocommit = ON
        1/- OTHER 0: DO 1
        """, {1: 5, 2: 5}),

    "mysqli autocommit takes what PHP takes": Case("""
        $db = my();
        $db->query('CREATE TEMPORARY TABLE t (a INT)');
        mysqli_autocommit($db, 0);
        $db->query('INSERT INTO t VALUES (1)');
        $db->autocommit('1');
        mysqli_autocommit($db, '0');
        $db->query('INSERT INTO t VALUES (2), (3)');
        mysqli_autocommit($db, 1.5);
        $db->autocommit(0.0);
        @mysqli_autocommit($db, null);
        $db->query('DELETE FROM t');
        $db->autocommit(true);
        echo $db->query('SELECT @@autocommit')->fetch_row()[0];
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/- BEGIN -: SET autocommit = OFF
        1/1 INSERT 1: INSERT INTO t VALUES (1)
        1/1 COMMIT -: SET autocommit = ON
        1/- BEGIN -: SET autocommit = OFF
        1/2 INSERT 2: INSERT INTO t VALUES (2), (3)
        1/2 COMMIT -: SET autocommit = ON
        1/- BEGIN -: SET autocommit = OFF
        1/- BEGIN -: SET autocommit = OFF
        1/3 DELETE 3: DELETE FROM t
        1/3 COMMIT -: SET autocommit = ON
        1/- SELECT 1: SELECT @@autocommit
        """, {1: 1, 2: 2, 3: 3}),

    "mysqli objects readied by init": Case("""
        $a = mysqli_init();
        mysqli_real_connect($a, 'localhost', 'a', 'hunter2', 'shop', null, SOCKET);
        mysqli_query($a, 'SELECT 1');
        $b = new mysqli();
        $b->init();
        $b->real_connect('localhost', 'b', 'hunter2', socket: SOCKET);
        $b->query('SELECT 2');
        class Shop extends mysqli {
            function __construct($user) { parent::init(); $this->real_connect('localhost', $user, 'hunter2', 'shop', socket: SOCKET); }
        }
        class Store extends mysqli {
            function __construct() { parent::__construct(); $this->real_connect('localhost', 'd', 'hunter2', socket: SOCKET); }
        }
        class Bare extends mysqli { function __construct() {} }
        $c = new Shop('c');
        $c->query('SELECT 3');
        $select = $c->prepare('SELECT ?');
        $value = 4;
        $select->bind_param('i', $value);
        $select->execute();
        $select->close();
        $c->autocommit(false);
        $c->commit();
        $d = new Store;
        $d->query('SELECT 5');
        $e = new Bare;
        $e->connect('localhost', 'e', 'hunter2', socket: SOCKET);
        mysqli_execute_query($e, 'SELECT ?', [6]);
        """, """
        1/- SELECT 1: SELECT 1
        2/- SELECT 1: SELECT 2
        3/- SELECT 1: SELECT 3
        3/- SELECT -: SELECT 4
        3/- BEGIN -: SET autocommit = OFF
        3/- COMMIT 0:
        4/- SELECT 1: SELECT 5
        5/- SELECT 1: SELECT '6'
        """, {},
        ["1 MYSQLI mysqli:user=a;host=localhost;unix_socket=SOCKET;dbname=shop",
         "2 MYSQLI mysqli:user=b;host=localhost;unix_socket=SOCKET",
         "3 MYSQLI mysqli:user=c;host=localhost;unix_socket=SOCKET;dbname=shop",
         "4 MYSQLI mysqli:user=d;host=localhost;unix_socket=SOCKET",
         "5 MYSQLI mysqli:user=e;host=localhost;unix_socket=SOCKET"]),

    "mysqli prepare that fails": Case("""
        mysqli_report(MYSQLI_REPORT_OFF);
        $db = my();
        $s = $db->prepare('DO ?');
        $row = ['old']; $s->bind_param('s', $row[0]); $s->prepare('bad sql'); $copy = $row; $row[0] = 'new'; echo $copy[0];
        $s->execute();
        mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_STRICT);
        $t = mysqli_prepare($db, 'DO ?');
        $row = [new Noisy];
        mysqli_stmt_bind_param($t, 's', $row[0]);
        attempt(fn () => mysqli_stmt_prepare($t, 'bad sql'));
        $row = null;
        echo "after\n";
        mysqli_stmt_prepare($t, 'DO ?');
        $value = 2;
        mysqli_stmt_bind_param($t, 'i', $value);
        mysqli_stmt_execute($t);
        """, """
        1/- OTHER -: bad sql !! Commands out of sync; you can't run this command now
        1/- OTHER 0: DO 2
        """),

    "mysqli statements that outlive their connection": Case("""
        mysqli_report(MYSQLI_REPORT_OFF);
        $s = my()->prepare('DO 1');
        my()->query('DO 2');
        var_dump($s->execute());
        attempt(fn () => new mysqli_stmt('x'));
        """, """
        2/- OTHER 0: DO 2
        -/- OTHER -: DO 1 !! MySQL server has gone away
        """),

    "mysqli under MYSQLI_REPORT_INDEX": Case("""
        mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_INDEX);
        $db = my();
        $db->query('CREATE TEMPORARY TABLE t (a INT)');
        $db->query('INSERT INTO t VALUES (1), (2)');
        echo $db->query('SELECT a FROM t WHERE a = 1')->num_rows;
        mysqli_report(MYSQLI_REPORT_ALL);
        attempt(fn () => $db->query('SELECT a FROM t'));
        $select = $db->prepare('SELECT a FROM t WHERE a = ?');
        attempt(fn () => $select->execute([2]));
        $select->close();
        attempt(fn () => $db->query('SELECT b FROM t'));
        mysqli_report(MYSQLI_REPORT_ERROR | MYSQLI_REPORT_INDEX);
        set_error_handler(fn ($type, $message) => throw new ErrorException($message));
        attempt(fn () => mysqli_query($db, 'SELECT a FROM t WHERE a < 3'));
        attempt(fn () => mysqli_query($db, 'SELECT c FROM t'));
        """, """
        1/- CREATE 0: CREATE TEMPORARY TABLE t (a INT)
        1/- INSERT 2: INSERT INTO t VALUES (1), (2)
        1/- SELECT 1: SELECT a FROM t WHERE a = 1
        1/- SELECT 2: SELECT a FROM t
        1/- SELECT -: SELECT a FROM t WHERE a = '2'
        1/- SELECT -: SELECT b FROM t !! Unknown column 'b' in ...
        1/- SELECT 2: SELECT a FROM t WHERE a < 3
        1/- SELECT -: SELECT c FROM t !! Unknown column 'c' in ...
        """),

    "pgsql": Case("""
        $db = pg();
        $other = pg_connect('host=' . PG_HOST . ' user=app dbname=postgres');
        @pg_exec('SELECT 1; SELECT 2');
        pg();
        @pg_query_params('SELECT $2::int, $1::text', ['x', 5]);
        pg_query($db, 'BEGIN');
        pg_query($db, 'BEGIN');
        foreach (['SELECT $1::int', 'SELECT $1::int + 1'] as $sql) {
            pg_prepare($db, '', $sql);
            pg_execute($db, '', [7]);
        }
        @pg_execute('', [8]);
        @pg_execute($db, '', []);
        pg_query($db, 'COMMIT');
        pg_query($db, 'PREPARE by_hand AS SELECT 1');
        pg_execute($db, 'by_hand', []);
        set_error_handler(fn ($type, $message) => throw new ErrorException($message));
        attempt(fn () => pg_query($db, 'SELECT 1 / 0'));
        echo pg_last_error($db);
        """, """
        2/- SELECT 1: SELECT 1; SELECT 2
        1/- SELECT 1: SELECT '5'::int, 'x'::text
        1/1 BEGIN 0: BEGIN
        1/1 BEGIN 0: BEGIN
        1/1 SELECT 1: SELECT '7'::int
        1/1 SELECT 1: SELECT '7'::int + 1
        1/1 SELECT 1: SELECT '8'::int + 1
        1/1 SELECT -: SELECT $1::int + 1 !! ERROR:  bind message supplies 0 parameters...
        1/1 COMMIT -: COMMIT !! Rolled back: the transaction had failed
        1/- OTHER 0: PREPARE by_hand AS SELECT 1
        1/- SELECT -: SELECT 1 / 0 !! ERROR:  division by zero
        """, {1: 3}, [f"1 {PG}", f"2 {PG}"]),

    "pgsql without waiting": Case("""
        $db = pg();
        function drain($db) { while ($result = pg_get_result($db)) echo pg_result_status($result); }
        pg_send_query($db, "SELECT ';' UNION SELECT 'b'; SELECT 1 / 0; SELECT 3");
        drain($db);
        pg_send_query($db, ';');
        drain($db);
        pg_send_query($db, 'SELECT 4;');
        drain($db);
        pg_send_prepare($db, 'p', 'SELECT $1::int');
        drain($db);
        pg_send_execute($db, 'p', [5]);
        drain($db);
        pg_send_query_params($db, 'SELECT $1::int', [6]);
        @pg_execute($db, 'p', [7]);
        pg_send_query($db, 'SELECT 8');
        """, """
        1/1 SELECT -: SELECT ';' UNION SELECT 'b' !! Undone: a later statement of the same text failed ~
        1/1 SELECT -: SELECT 1 / 0 !! ERROR:  division by zero ~
        1/1 SELECT -: SELECT 3 !! Not run: an earlier statement of the same text failed ~
        1/- SELECT 1: SELECT 4 ~
        1/- SELECT 1: SELECT '5'::int ~
        1/- SELECT -: SELECT '6'::int ?? ~
        1/- SELECT 1: SELECT '7'::int ~
        1/- SELECT -: SELECT 8 ?? ~
        """, {1: -1}),

    "connections in global variables outlast the script": Case("""
        class Audit { public $db; function __destruct() { $this->db->exec('SELECT 4'); } }
        $audit = new Audit;
        $audit->db = new SQLite3('');
        $first = new PDO('sqlite::memory:');
        $first->query('SELECT 1');
        (new SQLite3(':memory:'))->exec('SELECT 2');
        pg_send_query(pg(), 'SELECT 3');
        """, """
        2/- SELECT -: SELECT 1
        3/- SELECT -: SELECT 2
        4/- SELECT -: SELECT 3 ?? ~
        1/- SELECT -: SELECT 4
        """, {}, ["1 SQLITE sqlite3:", "2 PDO sqlite::memory:", "3 SQLITE sqlite3::memory:", f"4 {PG}"]),

    "pgsql table functions": Case("""
        $db = pg_pconnect('postgresql://app:hunter2@/postgres?host=' . PG_HOST);
        pg_query($db, 'BEGIN; CREATE TABLE t (a INT UNIQUE, b TEXT, c FLOAT, d BOOL)');
        pg_insert($db, 't', ['d' => true, 'a' => -1, 'b' => "it's", 'c' => null]);
        pg_insert($db, 't', ['a' => 2], PGSQL_DML_STRING);
        pg_update($db, 't', ['c' => 1.5, 'b' => 'x'], ['a' => -1]);
        pg_select($db, 't', ['a' => -1, 'b' => 'x']);
        pg_select($db, 't');
        pg_select($db, 't', mode: PGSQL_NUM);
        pg_select($db, 't', [], (string) PGSQL_DML_STRING);
        pg_select($db, 't', flags: PGSQL_DML_STRING);
        attempt(fn () => pg_update($db, 't', ['c' => 1], ['a' => -1], PGSQL_DML_ASYNC));
        while (pg_get_result($db));
        pg_delete($db, 't', ['a' => -1]);
        // PHP sends neither of these.
        var_dump(pg_delete($db, 't', []), pg_update($db, 't', ['b' => 'y'], []));
        pg_query($db, 'ROLLBACK');
        """, """
        1/1 BEGIN 0: BEGIN; CREATE TABLE t (a INT UNIQUE, b TEXT, c FLOAT, d BOOL)
        1/1 INSERT 1: INSERT INTO "t" ("d", "a", "b", "c") VALUES (TRUE, -1, 'it''s', NULL)
        1/1 UPDATE -: UPDATE "t" SET "c" = 1.500000, "b" = 'x' WHERE "a" = -1
        1/1 SELECT 1: SELECT * FROM "t" WHERE "a" = -1 AND "b" = 'x'
        1/1 SELECT 1: SELECT * FROM "t"
        1/1 SELECT 1: SELECT * FROM "t"
        1/1 DELETE -: DELETE FROM "t" WHERE "a" = -1
        1/1 ROLLBACK 0: ROLLBACK
        """, {1: 4}, ["1 PGSQL pgsql:postgresql://app@/postgres?host=PG_HOST"]),

    "sqlite3": Case("""
        $db = new SQLite3(':memory:');
        attempt(fn () => $db->open('other.db'));
        $db->query('CREATE TABLE t (a UNIQUE)');
        $db->exec('BEGIN');
        $db->querySingle('INSERT INTO t VALUES (1), (2), (3)');
        $db->exec('REPLACE INTO t VALUES (3)');
        $rows = $db->query('SELECT a FROM t');
        while ($rows->fetchArray());
        $rows->reset();
        while ($rows->fetchArray());
        $db->exec('COMMIT');
        $rows = null;
        $rows = $db->query('SELECT 1');
        $row = $rows->fetchArray();
        $rows->finalize();
        var_dump($db->querySingle('SELECT 0'), $db->querySingle('SELECT a FROM t WHERE 0', true));
        @$db->query('SELECT b FROM t');
        var_dump($db->lastErrorCode(), $db->lastErrorMsg());
        $db->enableExceptions(true);
        $insert = $db->prepare('INSERT INTO t VALUES (:a + ? + ifnull(@c, 0))');
        $insert->bindValue('a', '4', SQLITE3_INTEGER);
        $insert->bindParam(2, $b, SQLITE3_FLOAT);
        $insert->bindValue('@c', 0);
        $b = 0.5;
        $insert->execute();
        $insert->reset();
        attempt(fn () => $insert->execute());
        $insert->clear();
        $insert->execute();
        $insert->close();
        $db->close();
        $db->open(':memory:');
        $row = $db->prepare('SELECT 2')->execute()->fetchArray();
        $db->close();
        $db = $insert = $rows = null;
        $last = new SQLite3('');
        """, """
        1/- CREATE -: CREATE TABLE t (a UNIQUE)
        1/1 BEGIN -: BEGIN
        1/1 INSERT 3: INSERT INTO t VALUES (1), (2), (3)
        1/1 REPLACE -: REPLACE INTO t VALUES (3)
        1/1 SELECT 3: SELECT a FROM t
        1/1 SELECT 3: SELECT a FROM t
        1/1 COMMIT -: COMMIT
        1/- SELECT 1: SELECT 1
        1/- SELECT 1: SELECT 0
        1/- SELECT 0: SELECT a FROM t WHERE 0
        1/- SELECT -: SELECT b FROM t !! no such column: b
        1/- INSERT 1: INSERT INTO t VALUES (4 + 0.5 + ifnull(0, 0))
        1/- INSERT -: INSERT INTO t VALUES (4 + 0.5 + ifnull(0, 0)) !! UNIQUE constraint failed: t.a
        1/- INSERT 1: INSERT INTO t VALUES (:a + ? + ifnull(@c, 0))
        2/- SELECT 1: SELECT 2
        """, {1: 9}, ["1 SQLITE sqlite3::memory:", "2 SQLITE sqlite3::memory:", "3 SQLITE sqlite3:"]),

    # SQLite's END ends what BEGIN opened, also inside a text of several.
    "sqlite3 transactions as SQLite has them": Case("""
        $db = new SQLite3(':memory:');
        $db->exec('CREATE TABLE t (a)');
        $db->exec('BEGIN; INSERT INTO t VALUES (1); END');
        $db->exec('INSERT INTO t VALUES (2)');
        $db->exec('INSERT INTO t VALUES (3); BEGIN');
        $db->exec('INSERT INTO t VALUES (4)');
        $db->exec('END TRANSACTION');
        $db->exec('INSERT INTO t VALUES (5)');
        $db->exec('BEGIN EXCLUSIVE');
        $db->exec('DELETE FROM t');
        $db->exec('ROLLBACK');
        $db->querySingle('SELECT count(*) FROM t');
        """, """
        1/- CREATE -: CREATE TABLE t (a)
        1/1 BEGIN -: BEGIN; INSERT INTO t VALUES (1); END
        1/- INSERT 1: INSERT INTO t VALUES (2)
        1/2 INSERT 1: INSERT INTO t VALUES (3); BEGIN
        1/2 INSERT 1: INSERT INTO t VALUES (4)
        1/2 OTHER -: END TRANSACTION
        1/- INSERT 1: INSERT INTO t VALUES (5)
        1/3 BEGIN -: BEGIN EXCLUSIVE
        1/3 DELETE 5: DELETE FROM t
        1/3 ROLLBACK -: ROLLBACK
        1/- SELECT -: SELECT count(*) FROM t
        """, {1: -1, 2: 2, 3: 5}),

    "sqlite3 rows fetched without a look": Case("""
        $db = new SQLite3(':memory:');
        $db->exec('CREATE TABLE t (a); INSERT INTO t VALUES (1), (2), (3)');
        $rows = $db->query('SELECT a FROM t');
        $rows->fetchArray();
        $rows->fetchArray();
        var_dump($rows->fetchArray()['a']);
        $rows = $db->query('SELECT a FROM t WHERE a > 2');
        $rows->fetchArray();
        $rows->fetchArray();
        $select = $db->prepare('SELECT a FROM t WHERE a < ? AND a < :b');
        $select->bindValue(1.0, '3', (string) SQLITE3_INTEGER);
        $select->bindValue('b', 9);
        $rows = $select->execute();
        while ($rows->fetchArray());
        $rows->reset();
        $rows->fetchArray();
        """, """
        1/- CREATE -: CREATE TABLE t (a); INSERT INTO t VALUES (1), (2), (3)
        1/- SELECT 3: SELECT a FROM t
        1/- SELECT 1: SELECT a FROM t WHERE a > 2
        1/- SELECT 2: SELECT a FROM t WHERE a < 3 AND a < 9
        1/- SELECT 1: SELECT a FROM t WHERE a < 3 AND a < 9
        """),

    "oci8": Case("""
        oci_new_connect('app', 'wrong');
        $db = oci_connect('app', 'hunter2', '//host/shop');
        oci_connect('app', 'hunter2', '//host/shop');
        oci_pconnect('app', 'hunter2', '//host/shop');
        $select = oci_parse($db, 'SELECT :a, :b, :c, :d');
        $a = $b = $c = $d = '5x';
        oci_bind_by_name($select, ':a', $a, -1, SQLT_INT);
        oci_bind_by_name($select, ':b', $b, -1, (string) SQLT_BOL);
        oci_bind_by_name($select, ':c', $c);
        oci_bind_by_name($select, 'd', $d);
        oci_execute($select);
        oci_fetch($select); oci_fetch_array($select); oci_fetch_assoc($select); oci_fetch_row($select);
        $a = 6;
        oci_execute($select, OCI_NO_AUTO_COMMIT);
        oci_fetch_object($select); oci_fetch_row($select);
        oci_execute(oci_parse($db, 'UPDATE broken'));
        oci_execute(oci_parse($db, 'UPDATE t'), OCI_COMMIT_ON_SUCCESS);
        oci_execute($select, (string) OCI_NO_AUTO_COMMIT);
        oci_execute($select);
        var_dump(oci_fetch_all($select, $all, 1), $all);
        oci_free_statement($select);
        oci_execute(oci_parse($db, 'UPDATE doomed'), OCI_NO_AUTO_COMMIT);
        // A PL/SQL block's BEGIN and END open and end no transaction.
        oci_execute(oci_parse($db, 'BEGIN NULL; END;'), OCI_NO_AUTO_COMMIT);
        oci_commit($db);
        oci_rollback($db);
        oci_execute(oci_parse($db, 'DECLARE n NUMBER; BEGIN n := 1; END;'));
        oci_close($db);
        oci_commit(oci_new_connect('freed', 'hunter2'));
        $db = oci_new_connect('', 'hunter2', 'last');
        """, """
        1/- OTHER 3: SELECT 5, TRUE, '5x', '5x'
        1/1 OTHER 2: SELECT 6, TRUE, '5x', '5x'
        1/1 OTHER -: UPDATE broken !! ORA-00900: refused (offset 7)
        1/1 OTHER 2: UPDATE t
        1/2 OTHER -: SELECT 6, TRUE, '5x', '5x'
        1/2 OTHER 2: SELECT 6, TRUE, '5x', '5x'
        1/3 OTHER 2: UPDATE doomed
        1/3 OTHER 2: BEGIN NULL; END;
        1/3 COMMIT -:  !! ORA-00900: refused
        1/3 ROLLBACK -:
        1/- OTHER 2: DECLARE n NUMBER; BEGIN n := 1; END;
        3/- COMMIT -:
        """, {1: 4, 2: 2, 3: 4}, ["1 OCI8 oci8:app@//host/shop", "3 OCI8 oci8:freed@", "4 OCI8 oci8:@last"]),

    "sqlsrv": Case("""
        sqlsrv_connect('host', ['PWD' => 'wrong']);
        // Objects and resources are numbered apart.
        $objects = array_map(fn () => new SQLite3(''), [1, 2, 3]);
        $db = sqlsrv_connect('host', ['Database' => 'shop', 'pwd' => 'hunter2', 'LoginTimeout' => 5, 'UID' => 'app',
                                      'AccessToken' => 'hunter2', 'KeyStoreSecret' => 'hunter2']);
        sqlsrv_begin_transaction($db);
        sqlsrv_query($db, 'SELECT ?, ?, ?', [1, ['2x', SQLSRV_PARAM_IN, SQLSRV_PHPTYPE_INT], [0.5, null, SQLSRV_PHPTYPE_FLOAT]]);
        $update = sqlsrv_prepare($db, 'UPDATE doomed ?, ?', [&$a, [&$b]]);
        foreach ([[1, 2], [3, 4]] as [$a, $b]) sqlsrv_execute($update);
        sqlsrv_free_stmt($update);
        sqlsrv_commit($db);
        sqlsrv_rollback($db);
        sqlsrv_execute(sqlsrv_query($db, 'DELETE'));
        sqlsrv_query($db, 'SELECT ?', null, ['Scrollable' => 'static']);
        sqlsrv_execute(sqlsrv_prepare($db, 'SELECT 2', null));
        sqlsrv_query($db, 'SELECT 3', options: ['QueryTimeout' => 5]);
        sqlsrv_query($db, 'DROP broken');
        var_dump(sqlsrv_errors());
        // Where the driver cannot tell, the words decide, and a block's BEGIN opens no transaction.
        sqlsrv_query($db, 'BEGIN TRY SELECT 4; END TRY BEGIN CATCH SELECT 5; END CATCH');
        sqlsrv_query($db, 'BEGIN SELECT 6 END');
        sqlsrv_query($db, 'UPDATE t');
        sqlsrv_query($db, 'BEGIN TRAN; UPDATE t');
        sqlsrv_query($db, 'BEGIN UPDATE t; END');
        sqlsrv_query($db, 'UPDATE t');
        sqlsrv_query($db, 'COMMIT TRAN');
        sqlsrv_query($db, 'UPDATE t');
        sqlsrv_close($db);
        $db = sqlsrv_connect('', ['UID' => 'last']);
        """, """
        4/1 BEGIN -:
        4/1 SELECT -: SELECT '1', 2, 0.5
        4/1 UPDATE -: UPDATE doomed '1', '2'
        4/1 UPDATE -: UPDATE doomed '3', '4'
        4/1 COMMIT -:  !! SQLSTATE[42000] [102] Refused
        4/1 ROLLBACK -:
        4/- DELETE -: DELETE
        4/- SELECT -: SELECT ?
        4/- SELECT -: SELECT 2
        4/- SELECT -: SELECT 3
        4/- DROP -: DROP broken !! SQLSTATE[42000] [102] Refused
        4/- BEGIN -: BEGIN TRY SELECT 4; END TRY BEGIN CATCH SELECT 5; END CATCH
        4/- BEGIN -: BEGIN SELECT 6 END
        4/- UPDATE -: UPDATE t
        4/2 BEGIN -: BEGIN TRAN; UPDATE t
        4/2 BEGIN -: BEGIN UPDATE t; END
        4/2 UPDATE -: UPDATE t
        4/2 COMMIT -: COMMIT TRAN
        4/- UPDATE -: UPDATE t
        """, {1: -1, 2: -1}, ["1 SQLITE sqlite3:", "2 SQLITE sqlite3:", "3 SQLITE sqlite3:",
                       "4 SQLSRV sqlsrv:Server=host;Database=shop;UID=app", "5 SQLSRV sqlsrv:Server=;UID=last"]),

    # Each text read as its own database reads it, and each value written as a literal of that database.
    "mysqli quotes, comments and values": Case(r"""
        $db = my();
        $names = $db->prepare(<<<'SQL'
            SELECT 'O\'Brien', ?, ?
            SQL);
        $names->bind_param('ss', $name, $attack);
        [$name, $attack] = ["it's", "x'); DROP TABLE t; --"];
        $names->execute();
        var_dump($names->get_result()->fetch_row());
        $numbers = $db->prepare('SELECT ? /* ? */ AS `a?`, 1 --? /*! , ? */, length(?), ?, ? # ?');
        $numbers->bind_param('iddsdd', $none, $two, $large, $bytes, $infinite, $also_none);
        [$none, $two, $large, $bytes, $infinite, $also_none] = [null, 2, 123456789.5, "a\0b", INF, null];
        $numbers->execute();
        var_dump($numbers->get_result()->fetch_row());
        """, """
        1/- SELECT -: SELECT 'O\\'Brien', 'it\\'s', 'x\\'); DROP TABLE t; --'
        1/- SELECT -: SELECT NULL /* ? */ AS `a?`, 1 --2 /*! , 123456789.5 */, length('a\\0b'), 'Infinity', NULL # ?
        """),

    "pdo mysql quotes, comments and values": Case(r"""
        $db = new PDO('mysql:unix_socket=' . SOCKET . ';dbname=shop', 'app');
        $select = $db->prepare(<<<'SQL'
            SELECT 'O\'Brien ?', `?`, ?, ? FROM (SELECT 1 AS `?`) AS t -- ?
            SQL);
        $select->bindValue(1, "it's");
        $select->bindValue(2, 'sent as null', PDO::PARAM_NULL);
        $select->execute();
        var_dump($select->fetch(PDO::FETCH_NUM));
        """, """
        1/- SELECT 1: SELECT 'O\\'Brien ?', `?`, 'it\\'s', NULL FROM (SELECT 1 AS `?`) AS t -- ?
        """),

    "pgsql quotes, comments and values": Case(r"""
        $db = pg();
        $result = pg_query_params($db, <<<'SQL'
            SELECT E'\'$1', $$ $2 $$, $1::text /* $2 /* $2 */ $2 */, $2::float8, length($3), $4::text IS NULL -- $1
            SQL, ["it's", 123456789.5, "a\0b", null]);
        var_dump(pg_fetch_row($result));
        function drain($db) { while ($result = pg_get_result($db)) echo pg_result_status($result); }
        pg_send_query($db, 'SELECT $$;$$; SELECT /* ; */ 2; -- the end;');
        drain($db);
        """, """
        1/- SELECT 1: SELECT E'\\'$1', $$ $2 $$, 'it''s'::text /* $2 /* $2 */ $2 */, '123456789.5'::float8, length('a'), NULL::text IS NULL -- $1
        1/1 SELECT 1: SELECT $$;$$ ~
        1/1 SELECT 1: SELECT /* ; */ 2 ~
        """, {1: 2}),

    "pdo pgsql quotes, casts and values": Case(r"""
        $db = new PDO('pgsql:host=' . PG_HOST . ' dbname=postgres', 'app');
        $select = $db->prepare(<<<'SQL'
            SELECT :a::int, :b::text, $$:c$$, E'\':d', :e::text IS NULL
            SQL);
        $select->execute(['a' => 5, 'b' => "it's", 'e' => null]);
        var_dump($select->fetch(PDO::FETCH_NUM));
        """, """
        1/- SELECT 1: SELECT '5'::int, 'it''s'::text, $$:c$$, E'\\':d', NULL::text IS NULL
        """),

    "sqlite3 quotes, placeholders and values": Case(r"""
        $db = new SQLite3(':memory:');
        $select = $db->prepare(<<<'SQL'
            SELECT '\', ?, [?], `?`, "?", ?2, @x, $y, :z, ?, hex(?) FROM (SELECT 1 AS [?]) -- ?
            SQL);
        $select->bindValue(1, "it's");
        $select->bindValue(2, 1e20, SQLITE3_FLOAT);
        $select->bindValue('@x', INF, SQLITE3_FLOAT);
        $select->bindValue(4, NAN, SQLITE3_FLOAT);
        $select->bindValue(':z', null);
        $select->bindValue(6, 7);
        $select->bindValue(7, "a\0b");
        var_dump($select->execute()->fetchArray(SQLITE3_NUM));
        """, """
        1/- SELECT 1: SELECT '\\', 'it''s', [?], `?`, "?", 1e+20, 9e999, NULL, NULL, 7, hex(('a' || char(0) || 'b')) FROM (SELECT 1 AS [?]) -- ?
        """),

    "oci8 and sqlsrv quotes and values": Case(r"""
        $oci = oci_connect('app', 'hunter2');
        $select = oci_parse($oci, <<<'SQL'
            SELECT 'it''s :a', ":b", :c, :d -- :e
            SQL);
        oci_bind_by_name($select, ':c', $c);
        oci_bind_by_name($select, ':d', $d);
        [$c, $d] = ["x'", null];
        oci_execute($select);
        $db = sqlsrv_connect('host');
        sqlsrv_query($db, <<<'SQL'
            SELECT [a?]]], '?''', ? /* /* ? */ ? */, ? -- ?
            SQL, ["it's", null]);
        """, """
        1/- OTHER -: SELECT 'it''s :a', ":b", 'x''', NULL -- :e
        2/- SELECT -: SELECT [a?]]], '?''', 'it''s' /* /* ? */ ? */, NULL -- ?
        """),
}

# Pages that would print something else if the collector held on to anything of theirs.
LIFETIMES = {
    "a connection rolls back and a statement unlocks": """
        $file = tempnam(sys_get_temp_dir(), 'db');
        $open = fn () => new PDO("sqlite:$file", options: [PDO::ATTR_TIMEOUT => 0]);
        $other = $open();
        $other->exec('CREATE TABLE t (a); INSERT INTO t VALUES (1), (2)');
        $db = $open();
        $db->beginTransaction();
        $db->exec('DELETE FROM t');
        $db = null;
        echo $other->exec('UPDATE t SET a = 3');
        $db = $open();
        $select = $db->prepare('SELECT a FROM t');
        $select->execute();
        $select = null;
        echo $other->exec('UPDATE t SET a = 4');""",
    "objects die, and their numbers are used again": """
        class Db extends PDO { public $self; function __destruct() { echo $this->query('SELECT 1')->fetchColumn(); } }
        $db = new Db('sqlite::memory:');
        $db->self = $db->prepare('SELECT ?');
        $db->self->bindValue(1, new Noisy);
        $db->self->execute();
        $weak = WeakReference::create($db);
        $db = null;
        var_dump(gc_collect_cycles() > 0, $weak->get(), new stdClass);""",
    "bound variables stop being references": """
        $pdo = new PDO('sqlite::memory:');
        $mysqli = my();
        $sqlite = new SQLite3(':memory:');
        $oci = oci_connect('app', 'hunter2');
        $sqlsrv = sqlsrv_connect('host');
        $bindings = [
            function (&$v) use ($pdo) { $s = $pdo->prepare('SELECT ?'); $s->bindParam(1, $v); $s->execute(); },
            function (&$v) use ($pdo) { $s = $pdo->prepare('SELECT ?'); $s->bindParam(1, $v); $s->execute([1]); return $s; },
            function (&$v) use ($pdo) { $s = $pdo->prepare('SELECT ?'); $s->bindParam(1, $v); $s->bindValue(1, 1); return $s; },
            function (&$v) use ($pdo) { $s = $pdo->prepare('SELECT :a'); $s->bindParam('a', $v); $s->bindValue(':a', 1); return $s; },
            function (&$v) use ($mysqli) { $s = $mysqli->prepare('DO ?'); $s->bind_param('s', $v); $s->close(); return $s; },
            function (&$v) use ($mysqli) { $s = $mysqli->prepare('DO ?'); $s->bind_param('s', $v); $s->prepare('DO 1'); return $s; },
            function (&$v) use ($sqlite) { $s = $sqlite->prepare('SELECT ?'); $s->bindParam(1, $v); $s->clear(); return $s; },
            function (&$v) use ($oci) { oci_bind_by_name(oci_parse($oci, ':a'), ':a', $v); },
            function (&$v) use ($oci) { oci_bind_by_name($s = oci_parse($oci, ':a'), ':a', $v); oci_free_statement($s); return $s; },
            function (&$v) use ($sqlsrv) { sqlsrv_prepare($sqlsrv, '?', [&$v]); },
        ];
        foreach ($bindings as $bind) {
            $row = ['old'];
            $kept = $bind($row[0]);
            $copy = $row;
            $row[0] = new Noisy;
            echo $copy[0], "\\n";
            $row = null;
            echo "after\\n";
        }""",
    "a fatal error with everything open": """
        $db = new SQLite3(':memory:');
        $db->createFunction('fatal', fn () => str_repeat('x', 1 << 30));
        $select = $db->prepare('SELECT fatal(), ?');
        $value = new Noisy;
        $select->bindParam(1, $value, SQLITE3_NULL);
        oci_execute($open = oci_parse(oci_connect('app', 'hunter2'), 'SELECT'));
        register_shutdown_function(fn () => print $db->querySingle('SELECT 1'));
        $select->execute();""",
    "a session handler after the report": """
        $db = new PDO('sqlite::memory:');
        $db->exec('CREATE TABLE t (a)');
        $insert = $db->prepare('INSERT INTO t VALUES (?)');
        $write = fn ($id, $data) => $insert->execute([$data]) && new SQLite3('') && print "written $data";
        session_set_save_handler(new class($write) extends SessionHandler {
            function __construct(private $writer) {}
            function write($id, $data): bool { return ($this->writer)($id, $data); }
        }, false);
        session_start(['save_path' => sys_get_temp_dir(), 'use_cookies' => false]);
        $_SESSION['a'] = 1;""",
}
