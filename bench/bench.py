"""The overhead table: request time under FPM as a ratio to PHP without the extension.

Every variant has a server of its own, with one worker and the opcode cache. The variants take turns in short
rounds, so that whatever else the machine does falls on all of them alike. The time is that of a whole
exchange, from connecting to the worker's last byte, as a web server in front of FPM would see it.
"""

import argparse
import contextlib
import dataclasses
import shutil
import statistics
import time
from pathlib import Path
from typing import Callable

import job_queue
import sql_cost
from harness import Site
from harness.rules import monitoring, rule

PAGES = {"one line": "/line.php", "call loop": "/calls.php", "application": "/app/index.php"}
INI = {"opcache.enable": 1, "opcache.validate_timestamps": 0, "orvane.log_verbosity_level": 1}
MODULES = ["pdo", "pdo_sqlite"]
# Left to itself, malloc gives SQLite's memory back after each request in some workers and not in others, by
# the accident of what else they allocated. That is a third of the application's time, in either direction.
ENVIRONMENT = {"MALLOC_TRIM_THRESHOLD_": str(64 << 20), "MALLOC_MMAP_THRESHOLD_": str(32 << 20)}
ROUND_SECONDS = 0.03


@dataclasses.dataclass
class Variant:
    name: str
    # The highest ratio allowed, for each page.
    targets: tuple = (None, None, None)
    # For the Site.
    options: dict = dataclasses.field(default_factory=dict)
    # Given the started site, the arguments of each request.
    prepare: Callable = lambda site: {}
    # Given the site and those arguments, asserts that the variant does what its name says.
    check: Callable = lambda site, request: None


def monitored(name, targets, slow, failing, idle_rules=0):
    """One rule of each kind, which no page fires. The two patterns say what is watched; the `idle_rules` further
    function rules match nothing."""
    idle = [rule(("function-slow-exec", "function-error")[n % 2], f"idle {n}", rf"Vendor\\Part{n}::.*")
            for n in range(idle_rules)]
    config = monitoring(
        rule("function-slow-exec", match=slow, threshold=5000), rule("function-error", match=f"{failing}|probe"),
        rule("request-slow-exec", threshold=5000), rule("request-high-mem-usage", threshold=65536),
        rule("php-error", mask=32767), rule("custom"), *idle)

    def check(site, _):
        assert site.run("function probe($x) { return $x; } probe(false);").report.one("function_error")
        assert not any(site.visit(target).report.all("rule_name") for target in PAGES.values())

    return Variant(name, targets, {"config": config}, check=check)


# A rule that could ask for the trace has every request recorded, here with every internal function.
RECORDED = {
    "ini": {"orvane.codetracing.buffer_size": "64M"},
    "config": {
        "codetracing": {"functions": [".*"]},
        "monitor": {"rules": [{"rule_type": "custom", "rule_id": 1, "rule_name": "Trace",
                               "conditions": [{"condition_id": 1, "severity": "notice"}],
                               "actions": [{"action_id": 1, "action_type": "codetrace"}]}]},
    },
}


def is_recorded(site, request):
    """The longest page fits in the buffer, and its trace comes if the rule fires."""
    last_event = site.run("require 'calls.php'; echo yent_codetracing_event('last');", **request).text.split()[-1]
    trace = site.run("strrev(getmypid()); monitor_custom_event_ex('type', 'text', 'Trace');", **request).report.trace
    assert last_event == "1" and "strrev" in [record["function"]["name"] for record in trace if "function" in record]


def is_inspected(site, request):
    assert site.visit(PAGES["call loop"], **request).report.one("functions")["functions"]


BARE = Variant("bare", options={"extension": False})
VARIANTS = [
    Variant("idle", (1.25, 2.5, 1.15)),
    monitored("monitored", (1.25, 2.5, 1.15), r"Blog\\(Database|PostRepository)::.*|Counter::value",
              r"PDO(Statement)?::.*|fopen|file_get_contents"),
    Variant("recorded", (1.35, 10, 2.0), RECORDED, check=is_recorded),
    Variant("inspected", (None, 7, 1.6), {"inspector": True}, lambda site: site.inspected, is_inspected),
]


class Contestant:
    def __init__(self, variant, sites):
        options = {"modules": MODULES, "env": ENVIRONMENT} | variant.options
        options |= {"ini": INI | variant.options.get("ini", {})}
        self.site = sites.enter_context(Site(**options))
        shutil.copytree(Path(__file__).parent / "site", self.site.root, dirs_exist_ok=True)
        self.request = variant.prepare(self.site)
        variant.check(self.site, self.request)

    def page(self, target):
        return self.site.get(target, **self.request).body

    def round(self, target):
        """The median time of the requests that fit in one round."""
        exchange, request = self.site.server.exchange, self.site.server.encode(target, **self.request)
        times, deadline = [], time.perf_counter() + ROUND_SECONDS
        while len(times) < 3 or time.perf_counter() < deadline:
            started = time.perf_counter()
            exchange(request)
            times.append(time.perf_counter() - started)
        return statistics.median(times)


def measure(contestants, target, rounds):
    """The first contestant's time, and each other's ratio to it."""
    pages = {contestant.page(target) for contestant in contestants for _ in range(3)}
    assert len(pages) == 1 and b"Warning" not in min(pages) and b"Fatal" not in min(pages), pages

    times = [[] for _ in contestants]
    for turn in range(rounds):
        for index in range(len(contestants)):
            index = (index + turn) % len(contestants)
            times[index].append(contestants[index].round(target))
    ratios = [statistics.median(own / bare for own, bare in zip(series, times[0])) for series in times[1:]]
    return statistics.median(times[0]), ratios


def cell(ratio, target):
    return f"{ratio:.2f}x" + ("" if target is None else f" ({'<=' if ratio <= target else 'OVER'} {target})")


def overhead_table(variants, rounds):
    print(f"{'':<13}{'bare':>10}" + "".join(f"{variant.name:>19}" for variant in variants))
    with contextlib.ExitStack() as sites:
        contestants = [Contestant(variant, sites) for variant in [BARE, *variants]]
        for row, (page, target) in enumerate(PAGES.items()):
            bare, ratios = measure(contestants, target, rounds)
            cells = (cell(ratio, variant.targets[row]) for ratio, variant in zip(ratios, variants))
            print(f"{page:<13}{bare * 1000:>7.3f} ms" + "".join(f"{text:>19}" for text in cells), flush=True)


def many_rules():
    """On the call loop, with one of its two functions watched for time and the other for failure."""
    variants = [monitored(f"{count} rules", None, "Counter::add", "abs", count - 2) for count in (2, 200)]
    with contextlib.ExitStack() as sites:
        contestants = [Contestant(variant, sites) for variant in [BARE, *variants]]
        bare, ratios = measure(contestants, PAGES["call loop"], 40)
    few, many = (bare * (ratio - 1) / 200000 * 1e9 for ratio in ratios)
    print(f"a watched call costs {few:.0f} ns with 2 function rules and {many:.0f} ns with 200")


# Measurements that are not a column of the table, by name. Each prints its own line.
EXTRAS = {
    "rules": many_rules,
    "jobs": job_queue.round_trip,
    "jobs-memory": job_queue.memory,
    "sql": sql_cost.measure,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("names", nargs="*", help="only these variants and extra measurements")
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--before", type=Path, metavar="SO",
                        help="another build of orvane.so, measured beside this one in the same rounds")
    arguments = parser.parse_args()

    def wanted(name):
        return not arguments.names or name in arguments.names

    variants = [variant for variant in VARIANTS if wanted(variant.name)]
    if arguments.before:
        before = arguments.before.resolve()
        variants = [twin for variant in variants for twin in (variant, dataclasses.replace(
            variant, name=f"{variant.name} before", options=variant.options | {"extension": before}))]
    if variants:
        overhead_table(variants, arguments.rounds)
    for name in filter(wanted, EXTRAS):
        if arguments.before and name == "sql":
            EXTRAS[name](before)
        else:
            EXTRAS[name]()


if __name__ == "__main__":
    main()
