"""Inspector plugins: their files, the LumoPlugin class, and what their callables see and do."""

import json
import re
import shutil

import pytest
from awkward import ENGINES
from harness import SANITIZED, Site, plain
from harness.rules import monitoring, rule


class Inspected:
    """A site whose plugins are replaced for each visit."""

    def __init__(self, site):
        self.site, self.folder = site, site.root / "plugins"

    def run(self, plugin, page, headers=None, query=""):
        """`plugin` finds an enabled plugin in $p. The response gets the new `warnings` and the `stored` data."""
        return self.run_files({"": "$p = new LumoPlugin('p', true);" + plugin}, page, headers, query)

    def run_files(self, files, page, headers=None, query=""):
        for name, code in files.items():
            self.site.write(f"plugins/{name}/lumo.php", "<?php " + code)
        logged = len(self.site.log("ERROR", "WARNING"))
        response = self.site.inspect(page, query, headers=headers)
        shutil.rmtree(self.folder, ignore_errors=True)
        response.warnings = self.site.log("ERROR", "WARNING")[logged:]
        response.stored = [(s["plugin_name"], {data["key"]: list(map(json.loads, data["rows"])) for data in s["data"]})
                           for s in response.report.all("storage")]
        return response


@pytest.fixture(scope="module")
def app():
    with Site(inspector=True) as site:
        yield Inspected(site)


@pytest.fixture(scope="module")
def bare():
    with Site(extension=False) as site:
        yield site


def start_engine(start, engine):
    return Inspected(start(inspector=True, ini=ENGINES[engine]))


def test_the_context_describes_the_call(app):
    page = app.run(r"""
        $keep = fn ($call, &$storage) => $storage['calls'][] = ['extension' => $call['extension']::class] + $call;
        $p->traceFunction('\Shop\Cart::add', $keep, null); $p->traceFunction('shop\cart::add', $keep, null);""", r"""
        namespace Shop;
        class Cart { public $id = 5; function add(&$item, #[\SensitiveParameter] $card) { $item .= '!'; } }
        $item = 'pen'; (new Cart)->add($item, 'secret', 'extra');""")
    script = page.report.one("functions")["functions"][0]["location"]["file"]
    assert page.stored == [("p", {"calls": [{
        "functionName": "Shop\\Cart::add", "functionArgs": ["pen", {}, "extra"], "this": {"id": 5}, "returnValue": None,
        "locals": None, "exceptionThrown": False, "exception": None, "timesCalled": 0, "durationInclusive": 0,
        "durationExclusive": 0, "calledFromFile": script, "calledFromLine": 4, "extension": "LumoPlugin"}]})]


# Each calls the function named first, which prints what every call on the stack received, as PHP shows it.
# Plugins trace user functions only.
RECEIVED = {
    "by position and by name": ("w", "w(1, 2, color: 'red', size: 9);"),
    "only by name": ("v", "v(color: 'red', size: [9]);"),
    "a sensitive variadic": ("s", "s('ann', 'key', token: 'secret');"),
    "by reference": ("r", "$list = [1]; r(0, list: $list);"),
    "a method": ("K::m", "(new K)->m(1, deep: [1, [2, [3]]]);"),
    "an internal function": ("ReflectionFunction::invoke", "(new ReflectionFunction('u'))->invoke(1, color: 'red');"),
}
RECEIVING = """
    function received() {
        foreach (array_slice(debug_backtrace(), 1) as $f) $all[isset($f['class']) ? "$f[class]::$f[function]" : $f['function']] = $f['args'];
        echo json_encode($all);
    }
    function w($a, ...$rest) { received(); }
    function u($a, ...$rest) { received(); }
    function v(...$rest) { received(); }
    function s($user, #[SensitiveParameter] ...$more) { received(); }
    function r($a, &...$rest) { received(); }
    class K { function m($a, ...$rest) { received(); } }
"""


def as_received(value):
    """PHP's array, from its JSON: integer keys for the digits."""
    if isinstance(value, list):
        value = dict(enumerate(value))
    if isinstance(value, dict):
        return {int(key) if str(key).isdigit() else key: as_received(item) for key, item in value.items()}
    return value


def in_trace(value):
    if isinstance(value, dict):
        return {"object": "OrvaneSensitiveValue", "handle": 0} if value == {} else {
            "array": [[key, in_trace(item)] for key, item in value.items()]}
    return value


def in_event(value):
    if isinstance(value, dict):
        return ("json", "{}") if value == {} else {key: in_event(item) for key, item in value.items()}
    return value


@pytest.mark.parametrize("engine", ENGINES)
def test_arguments_are_reported_as_received(start, engine):
    names = "|".join(name for name, _ in RECEIVED.values())
    app = Inspected(start(inspector=True, ini=ENGINES[engine] | {
        "orvane.codetracing.enable_request": 1, "orvane.codetracing.max_freq": 0,
        "orvane.codetracing.max_array_depth": 4}, config=monitoring(rule("function-slow-exec", match=names)) | {
        "codetracing": {"functions": [names]}}))
    plugin = "foreach (%s as $name) $p->traceFunction($name, fn ($call, &$storage) => $storage['args'][] = $call['functionArgs'], null);" % (
        json.dumps([name for name, _ in RECEIVED.values()]))
    reported, received = {}, {}
    for case, (name, code) in RECEIVED.items():
        page = app.run(plugin, RECEIVING + code, query="dump_data=1")
        args = as_received(json.loads(page.text)[name])
        # In a trace, the arguments passed by name come last, as one array under their names.
        positional = [in_trace(value) for key, value in args.items() if isinstance(key, int)]
        named = {key: value for key, value in args.items() if isinstance(key, str)}
        user = name != "ReflectionFunction::invoke"
        received[case] = (positional + [in_trace(named)] * bool(named), in_event(args), [args] * user)

        def full_name(function):
            return f"{function['class']['name']}::{function['name']}" if function["class"] else function["name"]

        traced = [call["arguments"] for call in page.report.trace if "function" in call and full_name(call["function"]) == name]
        (event,) = [event for event in page.report.all("slow_function_exec") if event["function"]["name"] == name]
        stored = [as_received(args) for _, data in page.stored for args in data["args"]]
        reported[case] = (traced[0], plain(event["function"]["arguments"]), stored)
    assert reported == received


def test_the_context_tells_how_the_call_ended(app):
    plugin = """$p->traceFunction('f', null, function ($call, &$storage) {
        $storage['end'] = [$call['timesCalled'], $call['returnValue'], $call['exceptionThrown'],
            $call['exception']?->getMessage(), $call['locals'], $call['extension']->isEnabled(),
            $call['durationInclusive'] - $call['durationExclusive'] >= 1999];
    });"""
    script = """function f($how, #[SensitiveParameter] $card = 'secret') {
            usleep(2000); $gone = 1; unset($gone); extract(['made' => 2]); $list = [$how];
            if ($how) eval($how);
            return $list;
        }
        f(''); try { f('throw new Exception("no");'); } catch (Exception) {}
        ini_set('orvane.lumo.collect_locals', 0); f(%s);"""

    def local(how):
        return {"how": how, "card": {}, "list": [how], "made": 2}

    for last in ["'exit;'", "'class Bad extends Closure {}'"]:
        assert [stored["end"] for _, stored in app.run(plugin, script % last).stored] == [
            [0, [""], False, None, local(""), True, True],
            [1, None, True, "no", local('throw new Exception("no");'), True, True],
            [2, None, False, None, None, True, True]]


def test_storage_belongs_to_one_call_and_is_checked(app):
    page = app.run("""
        $q = new LumoPlugin('q', true);
        $q->traceFunction('nest', fn ($call, &$storage) => $storage['q'] = [], null);
        $p->traceFunction('nest', fn ($call, &$storage) => $storage['n'] = $call['functionArgs'],
                          fn ($call, &$storage) => $storage['n'][] = 'left');
        $p->traceFunction('wait', fn ($call, &$storage) => $storage['fiber'] = $call['functionArgs'], null);
        $p->traceFunction('give', fn ($call, &$storage) => $storage = $call['functionArgs'][0], null);""", """
        function nest($n) { if ($n) nest($n - 1); } function wait($n) { Fiber::suspend(); } function give($v) {}
        nest(1);
        ($a = new Fiber('wait'))->start('a'); ($b = new Fiber('wait'))->start('b'); $a->resume(); $b->resume();
        give([]); give('text'); give([[1], 'flat' => 1, 'good' => [['a' => 1], fopen('php://memory', 'r')]]);""")
    assert page.stored == [
        ("p", {"n": [0, "left"]}), ("q", {"q": []}), ("p", {"n": [1, "left"]}), ("q", {"q": []}),
        ("p", {"fiber": ["a"]}), ("p", {"fiber": ["b"]}), ("p", {"good": [{"a": 1}]})]
    assert page.warnings == [
        "Failed to store $storage content. $storage shall be an array",
        "Failed to store $storage item. Storage key shall be a string",
        "Cannot store an item with key 'flat'. Item shall be an array"]


def test_callables_are_neither_observed_nor_timed(app):
    page = app.run("""function helper() { usleep(50000); echo $undefined; f(); }
        $p->traceFunction('f', 'helper', 'helper');""", "function f() {} f();")
    called = {f["full_name"]: f["stats"] for f in page.report.one("functions")["functions"]}
    assert (page.text, page.report.all("error_data")) == ("", [])
    assert {name: stats["call_count"] for name, stats in called.items()} == {"{main}": 1, "f": 1}
    whole, script = page.report.one("rshutdown_data")["duration"], called["{main}"]["inclusive_duration"]
    assert (whole["seconds"] - script["seconds"]) * 1e9 + whole["nanos"] - script["nanos"] >= 100e6


SAY = "function say($text) { return fn () => print($text); }"
F = "function f() { echo 'f'; } function g() { echo 'g'; }"


@pytest.mark.parametrize("plugin, script, text, warnings", [
    pytest.param("""
        echo json_encode([(new LumoPlugin('off'))->isEnabled(), $p->traceFunction('f', null, null),
            $p->traceFunction('f', say('<'), null), $p->traceFunction('\\\\f', say('x'), null), $p->hasTraceFunction('\\\\f'),
            $p->untraceFunction('g'), $p->untraceFunction('\\\\f'), $p->hasTraceFunction('f')]);""", "f();",
        "[false,false,true,false,true,false,true,false]f", [], id="refusals"),
    pytest.param("""$p->setEnabled(false); $p->setEnabledAfter('\\\\f'); $GLOBALS['p'] = $p;
        $p->traceFunction('f', say('<'), say('>'));""", "f(); f(); $p->setEnabled(false); f(); f(); $p->setEnabled(); f();",
        "f<f>ff<f>", [], id="enabled once, after a call"),
    pytest.param("$p->traceFunction('f', function ($call, &$s) use ($p) { $s['k'] = [1]; $p->setEnabled(false); }, say('>'));",
        "f();", "f", [], id="disabled in a call"),
    pytest.param("", """function h($p) { $p?->traceFunction('h', say('<'), say('>')); echo 'h'; $p && h(null); }
        h(null); h(new LumoPlugin('late', true));""", "hh<h>", [], id="traced by the page in mid-call"),
    pytest.param("""$p->traceFunction('f', function () use ($p) {
            $p->untraceFunction('f'); echo (int) $p->traceFunction('f', say('x'), null);
            for ($i = 0; $i < 100; $i++) (new LumoPlugin("n$i", $i == 99))->traceFunction('f', say('new'), null);
        }, say('>'));""", "f(); f();", "0f>newf", [],
        id="changed by its own callable"),
    pytest.param("""class Own { function __construct($p) { $p->traceFunction('f', [$this, 'hidden'], [$this, 'magic']); }
            private function hidden() { echo '<'; } function __call($name, $arguments) { echo $name; } }
        new Own($p);""", "f(); f();", "<fmagic<fmagic", [], id="methods"),
    pytest.param("$p->traceFunction('one', fn ($call) => $GLOBALS['kept'] = $call, fn ($call) => print($call['returnValue']));",
        "function one() { return 1; } one(); var_dump($kept['returnValue']);", "1NULL\n",
        [], id="a kept context"),
    pytest.param("$p->traceFunction($_SERVER['SCRIPT_FILENAME'], say('x'), null);", "f();", "f",
        ["PHP function {main} executed without context"], id="a script body"),
    pytest.param("$p->traceFunction('f', fn () => eval('class Bad extends Closure {}'), say('>'));", "f(); g();", "f>g",
        ["PHP call-back for f failed: Class Bad cannot extend final class Closure"],
        id="fatal error in a callable"),
    pytest.param("""$p->traceFunction('f', function () {
            ob_start(fn () => eval('class Bad extends Closure {}')); echo 'lost'; }, say('>'));""", "f(); g();", "f>g",
        ["PHP call-back for f failed: Class Bad cannot extend final class Closure"],
        id="fatal error in the handler of a buffer that a callable leaves"),
    pytest.param("""$p->traceFunction('f', say('<'), null); $other = new LumoPlugin('other', true); $copy = clone $p;
        $p->dynamic = 1; $other->_objectData = $p->_objectData; $p->_objectData = fopen('php://memory', 'r');
        foreach ([$copy, $other, $p] as $inert) echo (int) $inert->isEnabled(), (int) $inert->traceFunction('g', say('x'), null);
        try { serialize($p); } catch (Exception) { echo 'no'; }""", "f(); g();", "000000no<fg", [], id="inert objects"),
])
def test_plugin_objects(app, plugin, script, text, warnings):
    page = app.run(SAY + plugin, F + script)
    assert (page.text, page.warnings, page.stored) == (text, warnings, [])


# Garbage whose destructors and finally blocks run in the order in which the cycle collector finds it, which a
# root of ours in its buffer would change. The page with the memory limit names where the limit struck.
GARBAGE = {
    "a fiber suspended in try": r"""class D { public $fiber; function __destruct() { echo "Destroyed\n"; } }
        function make() { $o = new D; $o->fiber = new Fiber(function () use (&$o) {
            try { Fiber::suspend(); } finally { echo "Cleaned\n"; } }); return $o; }
        $o = make(); $o->fiber->start(); unset($o); echo gc_collect_cycles();""",
    "destructors": r"""class N { public $self; function __construct(public $n) { $this->self = $this; }
            function __destruct() { echo $this->n; } }
        function make($n) { return new N($n); }
        class Foo { public $fiber; function __destruct() { echo __METHOD__, "\n"; } }
        $foo = new Foo; $foo->fiber = new Fiber(function () use ($foo) {
            try { Fiber::suspend(); } finally { echo "fiber finally\n"; } });
        $foo->fiber->start(); unset($foo);
        for ($i = 0; $i < 5; $i++) make($i);
        echo gc_collect_cycles();""",
    "the memory limit": r"""ini_set('memory_limit', '16M');
        class D { public $fiber; function __destruct() { $GLOBALS['kept'][] = str_repeat('d', 10 << 20); } }
        function make() { $o = new D; $o->fiber = new Fiber(function () use (&$o) {
            try { Fiber::suspend(); } finally { $GLOBALS['kept'][] = str_repeat('f', 10 << 20); } }); return $o; }
        $o = make(); $o->fiber->start(); unset($o); gc_collect_cycles();""",
}


@pytest.mark.parametrize("plugin", [
    pytest.param("new LumoPlugin('x', true);", id="an idle plugin"),
    pytest.param("$kept = new stdClass; (new LumoPlugin('x'))->traceFunction('never', function () use ($kept) {}, null);",
                 id="what its callable keeps"),
    pytest.param("$a = new stdClass; $a->a = $a; unset($a);", id="garbage of its own"),
    pytest.param("""function noted($call, &$storage) { $storage['args'][] = $call['functionArgs']; }
        (new LumoPlugin('x', true))->traceFunction('make', 'noted', fn ($call) => $call['extension']);""",
                 id="the callables of traced calls"),
    pytest.param("""(new LumoPlugin('x', true))->traceFunction('make', function ($call) { $args = $call['functionArgs']; },
        function ($call) { $locals = $call['locals']; });""", id="what a callable reads and drops"),
])
def test_the_collector_finds_the_page_garbage_as_without_us(app, bare, plugin):
    def texts(visit):
        return {name: re.sub(r"/\S+/page\d+\.php", "page.php", visit(page).text) for name, page in GARBAGE.items()}

    alone = texts(lambda page: bare.get(bare.script(page)))
    assert texts(app.site.run) == alone
    assert texts(lambda page: app.run_files({"": plugin}, page)) == alone


def test_a_value_held_twice_stays_out_of_the_collector_until_both_let_go(app):
    # Two traces' callables share an object of the page's. Neither letting go of it nor the page's dropping a
    # reference to it may put a root in the collector's buffer while the other holds it; once neither does,
    # that happens as it would without us.
    page = app.run("""class Held { function a() {} function b() {} }
        $GLOBALS['held'] = $held = new Held; $GLOBALS['p'] = $p;
        $p->traceFunction('f', [$held, 'a'], null); $p->traceFunction('g', [$held, 'b'], null);""", """
        function drop() { $copy = $GLOBALS['held']; }
        foreach (['f', 'g'] as $name) {
            gc_collect_cycles(); $before = gc_status()['roots'];
            drop(); $p->untraceFunction($name); drop();
            echo gc_status()['roots'] - $before;
        }""")
    assert (page.text, page.warnings) == ("01", [])


def test_plugins_outlived_or_outside_an_inspection_do_nothing(app):
    script = F + """$p = new LumoPlugin('p', true); echo (int) $p->traceFunction('f', fn () => print('<'), null); f();"""
    assert app.site.run(script).text == "1f"
    assert app.run("echo 'loaded';", script, {"Lumo-Disable": "1"}).text == "1f"
    assert app.site.cli("var_dump(class_exists('LumoPlugin'));").stdout == "bool(false)\n"

    # An output handler runs after the destructors, so what it makes is released only with the plugin.
    page = app.run("", """$p = new LumoPlugin('p', true);
        class Late { function __construct(public $p) {}
            function __destruct() { file_put_contents(__DIR__ . '/late', (int) $this->p->isEnabled()); new LumoPlugin('x'); } }
        ob_start(function () use ($p) { $late = new Late($p); $p->traceFunction('f', fn () => $late, null); });""")
    assert (app.site.root / "late").read_text() == "0"
    assert page.warnings == []


# Each with the reason that is logged for it; an exit names the line of the file that it left.
BROKEN = {
    "a-parse": ("not php", "ParseError: syntax error, unexpected identifier \"php\""),
    "b-throws": ("$leak = 1; throw new Exception('no');", "Exception: no"),
    "c-fatal": ("$leak = new stdClass; function die_in() { eval('class Bad extends Closure {}'); } array_map('die_in', [1]);",
                "Class Bad cannot extend final class Closure"),
    "d-twice": ("function die_in() {}",
                "Cannot redeclare function die_in() (previously declared in {folder}/c-fatal/lumo.php:1)"),
    "e-exits": ("$leak = 1; exit;", "the file exited on line 1"),
    "e-exits-deeper": ("function leave() {\n exit; }\n$leak = 1;\nleave();", "the file exited on line 4"),
    "f-destructor": ("$leak = new class { function __destruct() { throw new Exception; } };",
                     "Uncaught Exception in {folder}/f-destructor/lumo.php:1"),
    "g-memory": ("$leak = str_repeat('x', 1 << 30);",
                 "Allowed memory size of 134217728 bytes exhausted (tried to allocate 1073741856 bytes)"),
    "h-compile": ("foreach ([1] as $leak) try { break 5; } finally {}", "Cannot 'break' 5 levels"),
}


@pytest.mark.parametrize("engine", ["plain", "opcache"])
def test_broken_plugin_files_harm_nothing_else(start, engine):
    app = start_engine(start, engine)
    script = """class Page { function __destruct() { echo 'destroyed'; } } $page = new Page; function f() { usleep(0); } f();
        echo json_encode([error_get_last(), isset($leak), count(get_included_files()), set_exception_handler(null)]);
        if ($page) return;"""
    good = """$leak = new LumoPlugin(basename(__DIR__), true); set_exception_handler('var_dump'); echo $undefined;
        $leak->traceFunction('f', fn ($call, &$storage) => $storage = ['k' => []], null);"""
    files = {name: code for name, (code, _) in BROKEN.items()} | {"": good, "z/deep": good}
    for name, code in files.items():
        app.site.write(f"plugins/{name}/lumo.php", "<?php " + code)
    (app.folder / "z/loop").symlink_to(app.folder)
    (app.folder / "z/self").symlink_to("self")
    # Once to fill the opcode cache, and once from it.
    first = app.site.inspect(script)
    page = app.run_files({}, script)
    assert page == first and (page.status, page.text) == (200, "[null,false,1,null]destroyed")
    assert [name for name, _ in page.stored] == ["plugins", "deep"] and not page.report.all("error_data")
    assert page.warnings == [
        f"Failed to scan {app.folder}/z/self: Too many levels of symbolic links",
        f"Failed to scan {app.folder}/z/loop: already reached by another path",
        *(f"Failed to compile {app.folder}/{name}/lumo.php" for name in BROKEN)]
    reasons = [line for line in app.site.log("INFO") if line.startswith(str(app.folder))]
    expected = [f"{app.folder}/{name}/lumo.php: {reason.format(folder=app.folder)}" for name, (_, reason) in BROKEN.items()]
    assert reasons == expected * 2

    page = app.run_files({}, script)
    assert page.report.all("functions") and page.warnings == [f"Failed to scan {app.folder}: No such file or directory"]


# Each calls the traced function, whose hundredth call is the one to be broken off.
CALLERS = {
    "loop": "function f(int $i) { Last::$ran = $i; return $i; } function run($i) { f($i); }",
    "callback": "function f($i) { Last::$ran = $i; } function run($i) { array_map('f', [$i]); }",
    "generator": """function f() { for (;;) Last::$ran = max(0, yield); }
        function run($i) { static $g = f(); $i ? $g->send($i) : $g->current(); }""",
}
LOOP = """class Last { static $ran; function __destruct() { echo ' destroyed'; } } $last = new Last;
    register_shutdown_function(function () { echo ' ran ', Last::$ran; });
    try { for ($i = 0; $i < 200; $i++) run($i); echo 'finished'; } catch (Exception $e) { echo $e->getMessage(); }"""


@pytest.mark.parametrize("engine", ENGINES)
def test_exit_and_exceptions_of_callables_reach_the_script(start, engine):
    site = start(inspector=True, ini=ENGINES[engine])
    site.write("plugins/lumo.php", """<?php
        $act = fn ($call) => $call['timesCalled'] == 100 && ($_GET['how'] == 'exit' ? exit('out') : throw new Exception('out'));
        (new LumoPlugin('p', true))->traceFunction('f', ...($_GET['at'] == 'enter' ? [$act, null] : [null, $act]));""")
    logged = len(site.log("ERROR", "WARNING"))
    for caller, code in CALLERS.items():
        script = site.script(code + LOOP)
        for how, at, last_run in [(how, *when) for how in ("exit", "throw") for when in (("enter", 99), ("leave", 100))]:
            page = site.visit(f"{script}?how={how}&at={at}", **site.inspected)
            assert (page.status, page.text) == (200, f"out ran {last_run} destroyed"), (caller, how, at)
    assert site.log("ERROR", "WARNING")[logged:] == []


def test_a_pending_exception_gives_way_only_to_exit(app):
    script = "function f() { throw new Exception('own'); } try { f(); } catch (Exception $e) { echo $e->getMessage(); }"
    assert app.run("$p->traceFunction('f', null, fn () => throw new Exception('other'));", script).text == "own"
    assert app.run("$p->traceFunction('f', null, fn () => exit('out'));", script).text == "out"


@pytest.mark.skipif(SANITIZED, reason="without PHP's own allocator there is no memory limit")
def test_a_callable_that_runs_out_of_memory_leaves_the_page_held_to_its_limit(app):
    # The engine reports the limit with a backtrace of every frame, built past the limit.
    page = app.run("$p->traceFunction('f', function () { function deep() { return deep() + 1; } deep(); }, null);",
                   """ini_set('memory_limit', '64M'); function f() {} f(); echo 'called ';
        for ($i = 0; $i < 300; $i++) { $kept[] = str_repeat('k', 1 << 20); } echo 'past the limit';""")
    assert page.text.startswith("called \nFatal error: Allowed memory size of 67108864 bytes exhausted")
    assert page.warnings == ["PHP call-back for f failed: Allowed memory size of 67108864 bytes exhausted "
                             "(tried to allocate 262144 bytes)"]


def test_handlers_that_a_callable_sets_do_not_stay_with_the_page(app):
    page = app.run("""
        $p->traceFunction('traced', function () {
            set_error_handler(fn () => print('plugin'), E_NOTICE);
            set_exception_handler(fn () => print('plugin'));
        }, null);""", """
        function traced() {}
        set_error_handler(fn () => print('outer ')); set_exception_handler(fn () => print('last'));
        set_error_handler(fn () => print('inner ')); set_exception_handler(fn () => print('undone'));
        traced();
        echo $undefined; restore_error_handler();
        echo $undefined; restore_exception_handler();
        throw new Exception;""")
    assert page.text == "inner outer last"


@pytest.mark.skipif(SANITIZED, reason="without PHP's own allocator there is no memory limit")
def test_a_handler_left_behind_whose_destructor_dies_leaves_the_page_its_own(app):
    page = app.run("""
        class Dies { function h() {} function __destruct() { $GLOBALS['big'] = str_repeat('x', 200 << 20); } }
        $p->traceFunction('traced', function () { set_error_handler([new Dies, 'h']); }, null);""", """
        ini_set('memory_limit', '64M');
        function traced() {}
        set_error_handler(fn ($n, $m) => print("page: $m\n"));
        traced();
        echo $undefined;
        restore_error_handler();
        echo 'end';""")
    assert page.text == "page: Undefined variable $undefined\nend"


# Pages that show their handler stacks, output buffers and garbage, each around calls of make(). Under the
# inspector with plugins whose callables run at those calls, and with the extension's warnings raised on the
# page, each must read as bare PHP's.
LEFT_ALONE = GARBAGE | {
    "handlers": r"""function make() { echo 'made '; }
        set_error_handler(fn ($n, $m) => print("A: $m\n")); set_error_handler(fn ($n, $m) => print("B: $m\n"));
        set_exception_handler(fn ($e) => print("X: {$e->getMessage()}\n")); set_exception_handler(fn () => print("Y\n"));
        ob_start(fn ($text) => "[$text]"); echo 'outer '; ob_start(); echo 'inner ';
        make();
        $inner = ob_get_clean(); $level = ob_get_level(); ob_end_flush();
        echo $inner, $level, "\n";
        restore_error_handler(); echo $undefined;
        restore_exception_handler(); throw new Exception('thrown');""",
    "roots": r"""class N { public $self; function __construct() { $this->self = $this; } }
        function make() { return new N; }
        for ($i = 0; $i < 3; $i++) make();
        echo json_encode(array_intersect_key(gc_status(), array_flip(['runs', 'collected', 'roots'])));""",
    # A worker's threshold rises after collections that find little.
    "automatic collection": r"""class N { public $self; function __construct() { $this->self = $this; }
            function __destruct() { echo 'collected at ', $GLOBALS['i'] - $GLOBALS['threshold'], "\n"; } }
        function make() { return new N; }
        $threshold = gc_status()['threshold'];
        for ($i = 0; $i < $threshold + 100; $i++) { if ($i == 0) make(); $o = new stdClass; $kept[] = $o; unset($o); }""",
    "called by an output handler": """function make($text = '') { return "[$text]"; }
        ob_start(fn ($text) => make($text)); echo 'hello'; ob_end_flush(); echo ' after';""",
    "an event that no rule handles": "echo json_encode(function_exists('monitor_custom_event') && monitor_custom_event('t', 'x'));",
}


def traced(callable):
    return f"$p->traceFunction('make', {callable}, {callable});"


LEAVING_ALONE = {
    "pops the error handler": traced("fn () => restore_error_handler()"),
    "pops the exception handler": traced("fn () => restore_exception_handler()"),
    "pops output buffers": traced("function () { ob_end_clean(); ob_get_clean(); ob_end_flush(); ob_clean(); ob_flush(); }"),
    "pushes and leaves": traced("""function () {
        set_error_handler(fn () => print('plugin')); set_exception_handler(fn () => print('plugin'));
        ob_start(); ob_start(fn ($text) => $text); }"""),
    "buffers its own output": traced("function () { ob_start(); echo 'plugin'; ob_end_clean(); }"),
    "captures an object": "$object = new stdClass;" + traced("function () use ($object) {}"),
    "captures an array": "$list = [new stdClass];" + traced("function () use ($list) {}"),
    "keeps a static array": traced("function ($call) { static $seen = []; $seen[] = $call['functionName']; }"),
    "traces a name twice": traced("fn () => 1") + traced("fn () => 2")
    + "$p->untraceFunction('never'); $p->traceFunction('none', null, null);",
}
SINK = {"orvane.use_php_error_log": 1, "display_errors": 1}


def as_shown(text):
    return re.sub(r"/\S+/page\d+\.php", "page.php", text)


@pytest.fixture(scope="module", params=[(sapi, engine) for sapi in ("fpm", "cgi") for engine in ("plain", "jit")],
                ids="-".join)
def beside_bare(request):
    """The pages as bare PHP shows them, the inspected site, and one that has had no configuration of rules."""
    sapi, engine = request.param
    ini = ENGINES[engine] | SINK
    with Site(sapi, ini=ini, extension=False) as bare, Site(sapi, ini=ini, inspector=True) as inspected, \
            Site(sapi, ini=ini) as unconfigured:
        alone = {name: as_shown(bare.get(bare.script(page)).text) for name, page in LEFT_ALONE.items()}
        yield alone, Inspected(inspected), unconfigured


@pytest.mark.parametrize("plugin", LEAVING_ALONE.values(), ids=LEAVING_ALONE)
def test_callables_leave_the_page_as_bare_php_has_it(beside_bare, plugin):
    alone, app, _ = beside_bare
    assert {name: as_shown(app.run(plugin, page).text) for name, page in LEFT_ALONE.items()} == alone


def test_the_log_warns_the_page_of_nothing_normal(beside_bare):
    alone, app, unconfigured = beside_bare
    assert {name: as_shown(unconfigured.run(page).text) for name, page in LEFT_ALONE.items()} == alone
    assert {name: as_shown(app.site.run(page).text) for name, page in LEFT_ALONE.items()} == alone
