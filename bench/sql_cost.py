"""What the SQL collector costs: how it scales with the number of statements and of named values, and what
backtraces add."""

import contextlib
import statistics
import time

from harness import Site

OPTIONS = {"modules": ["pdo", "pdo_sqlite"], "ini": {"opcache.enable": 1, "orvane.log_verbosity_level": 1}}
ROUNDS = 7
# How much more the collector may add to the named-values insert at 4x the values, and the noise allowed.
GROWTH = 6
NOISE = 0.003

EXECUTIONS = """<?php
$db = new PDO('sqlite::memory:');
for ($i = 0; $i < $_GET['count']; $i++) {
    $statement = $db->prepare('SELECT ?');
    $statement->execute([$i]);
    if ($_GET['keep']) $kept[] = $statement;
}"""

DEEP_STACKS = """<?php
$db = new PDO('sqlite::memory:');
$rows = array_fill(0, 1000, ['id' => 1, 'title' => str_repeat('word ', 20), 'tags' => ['a', 'b', 'c']]);
function descend($depth, $db, $rows, $context) {
    if ($depth > 0) return descend($depth - 1, $db, $rows, $context);
    $db->prepare('SELECT ?')->execute([$depth]);
}
for ($i = 0; $i < $_GET['count']; $i++) descend(27, $db, $rows, (object) ['rows' => $rows]);"""

# A bulk insert whose values have names, which SQLite numbers by name.
NAMED_VALUES = """<?php
$db = new PDO('sqlite::memory:');
$db->exec('CREATE TABLE t (a)');
$names = array_map(fn ($i) => ":p$i", range(0, $_GET['count'] - 1));
$insert = $db->prepare('INSERT INTO t VALUES (' . implode('), (', $names) . ')');
$insert->execute(array_combine($names, range(1, $_GET['count'])));"""


def seconds(site, target, count, statements=None):
    """Of one request, inspected unless PHP is bare. The next starts only when the daemon has read its report,
    which has `statements`, or else `count`."""
    request = getattr(site, "inspected", {})
    since, started = time.time_ns(), time.perf_counter()
    site.get(f"{target}&count={count}", **request)
    elapsed = time.perf_counter() - started
    if request:
        report = site.daemon.wait_for_report(since)
        assert len(report.one("sql_queries")["queries"]) == (count if statements is None else statements)
        del report.lines[1:-1]
    return elapsed


def medians(*contestants):
    rounds = [[seconds(*contestant) for contestant in contestants] for _ in range(ROUNDS)]
    return [statistics.median(series) for series in zip(*rounds)]


def pairs(sites, bare, target, counts, *statements):
    """The medians of `counts` requests, by site name, and bare PHP's, all measured in the same rounds."""
    contestants = [*sites.values(), bare]
    times = medians(*((each, target, count, *statements) for each in contestants for count in counts))
    return {name: times[2 * index:2 * index + 2] for index, name in enumerate(sites)}, times[-2:]


def measure(before=None):
    """With `before`, the path of another build, that build is measured in the same rounds."""
    no_backtraces = OPTIONS | {"ini": OPTIONS["ini"] | {"orvane.lumo.collect_backtrace.sql_queries": 0}}
    with contextlib.ExitStack() as stack:
        builds = {"": True} | ({" (before)": before} if before else {})
        sites = {name: stack.enter_context(Site(inspector=True, extension=path, **OPTIONS))
                 for name, path in builds.items()}
        without = {name: stack.enter_context(Site(inspector=True, extension=path, **no_backtraces))
                   for name, path in builds.items()}
        bare = stack.enter_context(Site(extension=False, **OPTIONS))
        for each in *sites.values(), bare:
            each.write("executions.php", EXECUTIONS)
            each.write("named.php", NAMED_VALUES)
        for keep, statements in enumerate(["freed", "kept alive"]):
            own, (bare_few, bare_many) = pairs(sites, bare, f"/executions.php?keep={keep}", (2_000, 20_000))
            for name, (few, many) in own.items():
                print(f"sql{name}: 20,000 prepared executions take {many / few:.1f}x as long as 2,000"
                      f" ({'<=' if many / few <= 12 else 'OVER'} 12; bare PHP {bare_many / bare_few:.1f}x),"
                      f" statements {statements}: {many * 1000:.1f} ms")

        for name in sites:
            for each in sites[name], without[name]:
                each.write("deep.php", DEEP_STACKS)
            traced, untraced = medians((sites[name], "/deep.php?", 300), (without[name], "/deep.php?", 300))
            print(f"sql{name}: a backtrace of 30 frames with large arguments takes"
                  f" {(traced - untraced) / 300 * 1e6:.0f} us")

        own, (bare_few, bare_many) = pairs(sites, bare, "/named.php?", (4_000, 16_000), 2)
        for name, (few, many) in own.items():
            # SQLite's own lookup of each name makes bare PHP grow with the square too; what counts is what we add,
            # which grows as the values do: 4x, short of the 16x of the square, with a few ms for noise.
            added_few, added_many = few - bare_few, many - bare_many
            linear = added_many <= GROWTH * max(added_few, 0) + NOISE
            print(f"sql{name}: an insert of 16,000 named values adds {added_many * 1000:.0f} ms to bare"
                  f" PHP's {bare_many * 1000:.0f} ms ({'<=' if many <= 1.1 * bare_many else 'OVER'} 10%),"
                  f" one of 4,000 {added_few * 1000:.0f} ms to {bare_few * 1000:.0f} ms"
                  f" ({'<=' if linear else 'OVER'} {GROWTH}x + {NOISE * 1000:.0f} ms)")
