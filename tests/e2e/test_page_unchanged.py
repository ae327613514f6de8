"""Pages that would notice a report: by when their garbage is destroyed, and by which of their methods ran."""

import json

import pytest
from awkward import ENGINES
from harness import plain
from harness.rules import monitoring, rule

# Each way of reporting a value, as the call that hands it over. Bare PHP has no monitor_custom_event, and
# sprintf() leaves its surplus arguments alone as the extension's function does.
FIRING = {
    "slow function": "array_key_last({})",
    "function error": "array_search(null, {}, true)",
    "custom event": "$event('t', 'x', {})",
    "trace": "array_key_first({})",
}
CONFIG = monitoring(rule("function-slow-exec", match="array_key_last"), rule("function-error", match="array_search"),
                    rule("custom", "Custom Event")) | {"codetracing": {"functions": ["array_key_first"]}}
EVENTS = ["slow_function_exec", "function_error", "custom"]
TRACING = {"orvane.codetracing.enable_request": 1, "orvane.codetracing.max_freq": 0}

PRELUDE = """$event = function_exists('monitor_custom_event') ? 'monitor_custom_event' : 'sprintf';
function collector() { $s = gc_status(); echo "runs {$s['runs']} collected {$s['collected']} roots {$s['roots']}\\n"; }
"""

# A value of ours in the collector's buffer moves the page's roots, and so when its cycles are found.
GARBAGE = {
    "three objects": "$objects = [new stdClass, new ArrayObject([1]), (object) ['a' => [1]]]; {fire}; collector();",
    "a destructor": """class Echoes { public $self; function __destruct() { echo "destroyed\\n"; } }
        for ($i = 0; $i < 12000; $i++) $objects[] = new stdClass;
        $cycle = new Echoes; $cycle->self = $cycle; unset($cycle);
        {fire}; echo "after the call\\n"; collector(); gc_collect_cycles(); collector();""",
    # After the collector's own test of how it adjusts its threshold.
    "the threshold": """register_shutdown_function(function () { $GLOBALS['shutdown'] = true; });
        class Cycle { public $self; function __construct() { $this->self = $this; } }
        class Canary { public $self; function __construct() { $this->self = $this; }
            function __destruct() { if (!$GLOBALS['shutdown']) work(); } }
        function work() {
            global $objects, $threshold, $event;
            new Canary;
            for ($i = 0; $i < 100; $i++) new Cycle;
            $slice = array_slice($objects, 0, $threshold); {fire};
            foreach ($slice as $object) $o = $object;
        }
        $shutdown = false; $threshold = gc_status()['threshold']; $objects = [];
        for ($i = 0; $i < $threshold * 2; $i++) $objects[] = new stdClass;
        work();
        foreach ($objects as $object) $o = $object;
        collector();""",
}
# Objects whose code, would it run, says so.
TELLING = r"""$ran = [];
    class Serialized implements JsonSerializable { public $a = 1;
        function jsonSerialize(): mixed { $GLOBALS['ran'][] = 'jsonSerialize'; return 1; } }
    class Text { public $b = 2; private $hidden = 3; public ?Text $unset;
        function __toString(): string { $GLOBALS['ran'][] = '__toString'; return ''; } }
    class Hooked { public $c = 4; public $d { get { $GLOBALS['ran'][] = 'hook'; return 5; } } }
    enum Suit: string { case Hearts = 'h'; }
    function lazy() { return (new ReflectionClass(Text::class))->newLazyGhost(fn () => $GLOBALS['ran'][] = 'lazy'); }
    """
PAGES = GARBAGE | {
    "telling objects": TELLING + """$values = [new Serialized, new Text, new Hooked, lazy(),
        'in' => [(object) ['text' => new Text, 'hooked' => new Hooked, 0 => Suit::Hearts, 'list' => [new Serialized]]]];
        {fire}; echo json_encode($ran);""",
}
FIRED_ON = {"three objects": "$objects", "a destructor": "$objects", "the threshold": "$slice",
            "telling objects": "$values"}
OPAQUE = ("json", "{}")
TOLD = {0: OPAQUE, 1: ("json", '{"b":2}'), 2: OPAQUE, 3: OPAQUE,
        "in": {0: ("json", '{"text":{"b":2},"hooked":{},"0":"h","list":[{}]}')}}


def pages(visit):
    return {(name, firing): visit(PRELUDE + code.replace("{fire}", FIRING[firing].format(FIRED_ON[name])),
                                  "dump_data=1" if firing == "trace" else "").text
            for name, code in PAGES.items() for firing in FIRING}


def told(report):
    """The reported value of the telling objects."""
    custom = report.all("custom")
    if custom:
        return plain(custom[0]["user_data"])
    (event,) = report.all("slow_function_exec") + report.all("function_error")
    arguments = list(plain(event["function"]["arguments"]).values())
    return arguments[1 if len(arguments) == 3 else 0]


@pytest.mark.parametrize("engine", ["plain", "jit"])
@pytest.mark.parametrize("sapi", ["fpm", "cgi"])
def test_the_collector_finds_the_page_garbage_as_without_us(start, sapi, engine):
    ini = ENGINES[engine]
    bare, site = start(sapi, ini=ini, extension=False), start(sapi, ini=ini | TRACING, config=CONFIG)
    alone = pages(lambda code, query: bare.get(bare.script(code) + "?" + query))
    reported = {}

    def visit(code, query):
        page = site.run(code, query)
        reported[code] = page.report
        return page

    assert pages(visit) == alone
    assert all(alone[name, firing] == "[]" for name, firing in alone if name == "telling objects")
    # Each page was reported as it was meant to be.
    for code, report in reported.items():
        if "array_key_first" in code:
            assert report.trace
        elif "$values" in code:
            assert told(report) == TOLD
        else:
            assert any(map(report.all, EVENTS))


def test_the_sql_report_runs_and_keeps_nothing_of_the_page(start):
    modules = ["pdo", "pdo_sqlite"]
    code = PRELUDE + TELLING + """$db = new PDO('sqlite::memory:'); $select = $db->prepare('SELECT ?, ?');
        $select->bindValue(1, new Text); $select->bindValue(2, 'x'); $select->execute(); echo json_encode($ran);
        function save($db, $objects) { $db->exec('SELECT 1'); }
        $objects = [new Text, new Text, new Serialized]; save($db, $objects); collector();"""
    bare, site = start(modules=modules, extension=False), start(modules=modules, inspector=True)
    page = site.inspect(code)
    assert page.text == bare.get(bare.script(code)).text
    assert page.text.startswith('["__toString"]')
    bound, saved = page.report.one("sql_queries")["queries"]
    # What PDO made of the object as it was bound, and sent.
    assert bound["text"] == "SELECT '', 'x'"
    assert plain(saved["backtrace"]["frames"][1]["function"]["arguments"])[1] == {
        0: ("json", '{"b":2}'), 1: ("json", '{"b":2}'), 2: OPAQUE}


def test_a_plain_object_is_sent_as_json_encode_writes_it(start):
    site = start(config=CONFIG)
    page = site.run(r"""
        class Point { public $x = 1; protected $y = 2; private $z = 3; public int $unset; public $gone = 0; }
        #[AllowDynamicProperties] class Located extends Point { public $at = 'here'; }
        enum Suit: string { case Hearts = 'h'; } enum Bare { case One; }
        function nested($depth) { for ($x = 1; $depth--;) $x = (object) ['x' => $x]; return $x; }
        $point = new Point; unset($point->gone);
        $located = new Located; $located->extra = [1];
        $shared = new stdClass; $number = 5; $self = new stdClass; $self->self = $self;
        $text = (object) ['s' => "a/b\"\\\n\t\x01<&>'é\u{2028}😀\xff", '' => 0, '7' => 7];
        $values = [$point, $located, $text,
            (object) ['f' => 0.1, 'g' => 1e100, 'n' => -0.0, 'i' => PHP_INT_MIN, 'b' => false, 'z' => null],
            (object) ['list' => [1, [2]], 'map' => [3 => 'x', 'k' => []], 'holes' => [0 => 1, 2 => 2], 'empty' => []],
            (object) ['a' => $shared, 'b' => [$shared], 'suit' => Suit::Hearts, 'ref' => &$number],
            $self, (object) ['inf' => INF], (object) ['bare' => Bare::One], nested(512), nested(513)];
        monitor_custom_event('t', 'x', $values);
        echo json_encode(array_map(fn ($value) => json_encode($value, JSON_INVALID_UTF8_SUBSTITUTE) ?: '{}', $values));""")
    sent = plain(page.report.one("custom")["user_data"])
    assert [sent[index] for index in range(len(sent))] == [("json", text) for text in json.loads(page.text)]
