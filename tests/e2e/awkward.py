"""Scripts that leave the engine's ordinary paths. Each must give the same page with and without the extension."""

SCRIPTS = {
    "generators": """
        function numbers($n) { try { for ($i = 0; $i < $n; $i++) yield $i; return 'done'; } finally { echo 'f'; } }
        function outer($n) { $r = yield from numbers($n); yield $r; }
        foreach (outer(300) as $v) echo $v;
        $half = outer(5); $half->current(); $half->next(); unset($half);
        $thrown = numbers(5);
        try { $thrown->throw(new Exception('in')); } catch (Exception $e) { echo $e->getMessage(); }
        $left = numbers(5); $left->current();""",
    "fibers": """
        function deep($n) { return $n ? deep($n - 1) : Fiber::suspend(strlen('x')); }
        function work($name) { try { for ($i = 0; $i < 200; $i++) echo $name, deep(2); } finally { echo 'f'; } }
        function step($fiber) { $fiber->isStarted() ? $fiber->resume(1) : $fiber->start('w'); }
        $a = new Fiber('work'); $b = new Fiber('work');
        while (!$a->isTerminated()) { step($a); step($b); }
        $outer = new Fiber(function () { step($inner = new Fiber('work')); Fiber::suspend($inner); });
        step($outer->start());
        step($thrown = new Fiber('work'));
        try { $thrown->throw(new Exception('in')); } catch (Exception $e) { echo $e->getMessage(); }
        step($dropped = new Fiber('work')); unset($dropped);
        step($never = new Fiber('work'));""",
    "fatal error in a fiber": """
        function wait() { Fiber::suspend(); }
        function fail() { eval('class Bad extends Closure {}'); }
        ($waiting = new Fiber('wait'))->start();
        register_shutdown_function(fn () => print(strtoupper('last')));
        (new Fiber(fn () => array_map('fail', [1])))->start();""",
    "closures": """
        class Box { private $v = 7; function get() { return $this->v; } static function make() { return new static; } }
        function twice($x) { return 2 * $x; }
        $peek = function () { return $this->v; };
        for ($i = 0, $sum = 0; $i < 300; $i++) {
            $sum += Closure::bind($peek, new Box, Box::class)() + $peek->call(new Box) + twice(...)($i);
            $sum += strlen(...)("s$i") + strlen("$i") + (new Box)->get(...)->__invoke() + Box::make(...)()->get();
        }
        echo $sum, implode(',', array_map(strrev(...), ['ab', 'cd']));""",
    "magic calls": """
        class Magic {
            function __call($name, $args) { return $name . count($args); }
            static function __callStatic($name, $args) { return $name; }
            function __get($name) { return $name; }
            function __invoke($x) { return $x; }
            function __toString() { return 'text'; }
        }
        $m = new Magic;
        for ($i = 0; $i < 200; $i++) echo $m->{"m$i"}(1, 2), Magic::s(), $m->p, $m(3), $m->f(...)(), implode('', [$m]);""",
    "many receivers": """
        for ($i = 0; $i < 40; $i++) { eval("class C$i { function count() { return $i; } }"); $all[] = new ("C$i"); }
        $all[] = new ArrayObject([1]);
        function total($all) { $n = 0; foreach ($all as $o) $n += $o->count(); return $n; }
        for ($i = 0, $sum = 0; $i < 300; $i++) $sum += total($all);
        echo $sum;""",
    "property hooks": """
        class Name { public string $text = '' { get => ucfirst($this->text); set => trim($value); } }
        class Odd extends Exception { protected $message { get => print('hook'); } }
        $n = new Name;
        for ($i = 0; $i < 200; $i++) { $n->text = " n$i "; echo $n->text; }
        try { throw new Odd; } catch (Odd) { echo 'caught'; }""",
    "arguments": """
        function named($a = 1, $b = 2, ...$rest) { return json_encode([$a, $b, $rest]); }
        function extra($a) { unset($a); return func_num_args(); }
        function &by_reference(array &$list) { $list[] = 1; return $list; }
        function secret(#[SensitiveParameter] $password, #[SensitiveParameter] ...$more) { throw new Exception('no'); }
        $list = [1, 2]; next($list); $loop = [1]; $loop[] = &$loop;
        for ($i = 0; $i < 200; $i++) {
            echo named(b: 5, z: 6), named(1, 2, 3, 4), extra([$i], new stdClass, $loop), count(by_reference($list));
            echo str_pad(string: 'x', length: 3, pad_type: STR_PAD_LEFT);
        }
        try { secret('hunter2', 'hunter2'); } catch (Exception $e) { echo $e->getMessage(), current($list); }""",
    "internal classes": """
        class Bag extends ArrayObject { function count(): int { return parent::count() + 1; } }
        enum Suit: int { case Hearts = 1; }
        #[Attribute] class Tag { function __construct() { echo $undefined; } }
        #[Tag] function tagged() {}
        $anonymous = new class extends SplStack {};
        for ($i = 0; $i < 200; $i++) { $anonymous->push(new Bag([1])); echo count($anonymous->pop()), Suit::from(1)->name; }
        (new ReflectionFunction('tagged'))->getAttributes()[0]->newInstance();
        $lazy = (new ReflectionClass('Tag'))->newLazyGhost(fn () => print('initialised'));
        echo get_class($lazy);""",
    "eval": """
        for ($i = 0; $i < 200; $i++) echo eval("return (function () { return @\\$none . $i; })();");
        eval('echo $undefined;');
        try { eval('not php'); } catch (ParseError $e) { echo $e->getMessage(); }""",
    "exit at depth": """
        class Guard { function __destruct() { echo 'destroyed'; } }
        function dive($n) { $g = new Guard; $n ? array_map('dive', [$n - 1]) : exit('bye'); }
        http_response_code(202);
        try { dive(3); } finally { echo 'not reached'; }""",
    "uncaught exception": """
        function fail($x) { throw new RuntimeException('boom', 42); }
        header('X-Before: 1');
        array_map('fail', [1]);""",
    "fatal error in a callback": """
        function again() { eval('function again() {}'); }
        register_shutdown_function(function () { echo error_get_last()['type']; array_map('again', [1]); });
        $list = [2, 1]; usort($list, fn () => again());""",
    "memory limit": """
        ini_set('memory_limit', '16M'); ini_set('display_errors', 0);
        register_shutdown_function(fn () => print(substr(error_get_last()['message'], 0, 19)));
        function grow(&$list) { $list[] = str_repeat('x', 100000); }
        for ($list = []; ; ) grow($list);""",
    "time limit": """
        set_time_limit(1); ini_set('display_errors', 0);
        register_shutdown_function(fn () => print(error_get_last()['message']));
        function spin() { for (;;); }
        array_map('spin', [1]);""",
    "recursion": """
        function down($n) { return $n ? down($n - 1) + 1 : strlen(@$undefined . 'x'); }
        echo down(50000);""",
    "request end": """
        class Last { function __destruct() { echo strtoupper('destructor'); } }
        class Store extends SessionHandler {
            function read($id): string { return ''; }
            function write($id, $data): bool { monitor_event(); return strlen($data) > 0; }
        }
        function monitor_event() { if (function_exists('monitor_custom_event')) monitor_custom_event('t', 'late'); }
        session_save_path(sys_get_temp_dir()); session_id('fixed'); session_cache_limiter('');
        session_set_save_handler(new Store, false); session_start(); $_SESSION['a'] = 1;
        ob_start(fn ($text) => strrev($text));
        register_shutdown_function(function () { echo 'first'; register_shutdown_function(fn () => exit('second')); });
        $last = new Last;""",
    "the script's own view": """
        class Counted { function __destruct() { echo 'destroyed'; } }
        function take($value) { return false; }
        json_decode('{'); take(new Counted); echo 'after', json_last_error(), ob_get_level();
        @trigger_error('mine'); take([new stdClass]); echo error_get_last()['message'];
        var_dump(headers_sent());""",
}

# Goes on until its client hangs up.
ENDLESS = """
    function flood() { echo str_repeat('x', 8192); flush(); usleep(1000); }
    for ($i = 0; $i < 20000; $i++) flood();
    touch(__DIR__ . '/not-aborted');"""

ENGINES = {
    "plain": {},
    "opcache": {"opcache.enable": 1},
    "jit": {"opcache.enable": 1, "opcache.jit": "tracing", "opcache.jit_buffer_size": "32M",
            "opcache.jit_hot_loop": 4, "opcache.jit_hot_func": 4, "opcache.jit_hot_return": 4,
            "opcache.jit_hot_side_exit": 4},
}

# The engine builds $_SERVER, $_ENV and $_REQUEST only for code that names them, and from what it finds at that
# time. Each page calls probe(), which the watchers look for, before it shows what it finds.
UNNAMED_GLOBALS = {
    "unnamed": "probe(); var_dump(array_key_exists('_SERVER', $GLOBALS), array_key_exists('_ENV', $GLOBALS),"
               " array_key_exists('_REQUEST', $GLOBALS), array_keys($GLOBALS));",
    "named": "probe(); var_dump(array_keys($_SERVER), $_SERVER['REQUEST_URI'], array_keys($_ENV),"
             " array_keys($GLOBALS));",
    "named later": "$name = '_REQUEST'; $$name = 'own'; putenv('LATE=1'); probe(); var_dump($GLOBALS['_REQUEST']);"
                   " include 'names.php';",
}
# names.php, which a page includes.
NAMES = "var_dump($_SERVER['LATE'] ?? 'none', $_ENV['LATE'] ?? 'none', array_keys($_REQUEST), array_keys($GLOBALS));"
