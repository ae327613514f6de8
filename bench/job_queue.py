"""What scheduling a job costs, on the command line against the stand-in daemon."""

import json

from harness import Site

SETUP = r"""
use Orvane\JobQueue\{HTTPJob, JobOptions, JobQueue};
$jq = new JobQueue();
$queue = $jq->getDefaultQueue();
$job = (new HTTPJob('https://shop.example/receipt'))->setName('receipt')->addBodyParam('order', 1042);
$options = new JobOptions(allowedRetries: 3);
"""

# orvaneinfo() times a ping and two calls with empty requests, from inside the extension.
ROUND_TRIP = """
function median($times) { sort($times); return $times[count($times) >> 1]; }
for ($i = 0; $i < 5000; $i++) {
    $pings[] = orvaneinfo(ORVANE_INFO_ARRAY)['daemon_rtt_ms'] * 1000;
    $started = hrtime(true);
    $id = $queue->scheduleJob($job, null, $options)->getId();
    $calls[] = (hrtime(true) - $started) / 1000;
}
echo json_encode([$id, median($pings), median($calls)]);
"""

MEMORY = r"""
function resident() { preg_match('/RssAnon:\s*(\d+)/', file_get_contents('/proc/self/status'), $m); return (int) $m[1]; }
foreach ([1000, 100000] as $calls) {
    for ($i = 0; $i < $calls; $i++) $id = $queue->scheduleJob(clone $job, null, $options)->getId();
    $sizes[] = resident();
}
echo json_encode([$id, ...$sizes]);
"""
# Less than three bytes a call, which is below the smallest possible leak.
FLAT_KIB = 256


def run(code, jobs):
    with Site(None) as site:
        last_id, *figures = json.loads(site.cli(SETUP + code).stdout)
    assert last_id == jobs
    return figures


def round_trip():
    ping, call = run(ROUND_TRIP, 5000)
    print(f"scheduleJob: {call:.0f} us, {call / ping:.2f}x a ping's {ping:.0f} us ({'<=' if call <= 2 * ping else 'OVER'} 2)")


def memory():
    before, after = run(MEMORY, 101000)
    verdict = "<=" if after - before <= FLAT_KIB else "OVER"
    print(f"100,000 x scheduleJob: memory {after - before:+} KiB, from {before} KiB ({verdict} {FLAT_KIB})")
