"""The job-queue client's calls: against the stand-in, and against a peer that answers as it is told."""

import concurrent.futures
import json
import re
import time

import pytest
import zmq
from harness import BUILD, SANITIZED, Site, free_port, wait_until
from job_queue import HANG_UP, PRELUDE, SILENCE, Peer, attrs, check, daemon, jq, queue

NOT_VALID = "The Queue object is not valid (deleted or never added to the Job Queue)"
# Every option, by the constructor's order; then the same by the getters' order.
OPTIONS = "new JobOptions(2, 30, 5, 10, 1, false, 4, 60)"
OPTION_VALUES = [2, 30, 5, 10, 60, 4, 1, False]


@pytest.fixture(scope="module")
def cli():
    """With no daemon of its own."""
    with Site(None, {"orvane.log_verbosity_level": 4, "orvane.jobqueue.daemon_connection_timeout": 20}, daemon=False) as site:
        yield site


def connect(endpoint):
    return f"$jq = new JobQueue('{endpoint}'); $queue = $jq->getDefaultQueue();"


def test_the_life_of_a_queue(start):
    site = start(None)
    check(site, [
        ("array_map(fn($q) => $q->getName(), $jq->getQueues())", {"1": "default", "2": "mail"}),
        ("[$jq->hasQueue('mail'), $jq->hasQueue('post'), $jq->getQueue('mail')->getId()]", [True, False, 2]),
        ("getters($mail->getDefinition()->getDefaultJobOptions())", OPTION_VALUES),
        ("$jq->modifyQueue($mail, new QueueDefinition(0))->getDefinition()->getPriority()", 0),
        ("[$mail->getDefinition()->getPriority(), $mail->refresh(), $mail->getDefinition()->getPriority()]", [3, None, 0]),
        ("[$mail->suspend(), $mail->getStatus(), $mail->refresh(), $mail->getStatus()]", [None, 0, None, 1]),
        ("[$mail->resume(5), $mail->getStatus(), $mail->suspend(5), $mail->getStatus()]", [None, 0, None, 1]),
        ("$jq->addQueue('mail')", "InvalidArgument JobQueue::addQueue(): Queue 'mail' exists already"),
        (f"(new JobQueue('{site.daemon.endpoint.replace('127.0.0.1', 'localhost')}'))->deleteQueue($mail)",
         "InvalidArgument JobQueue::deleteQueue(): The Queue object does not belong to this Job Queue connection"),
        (f"[(new JobQueue('{site.daemon.endpoint}'))->deleteQueue($mail), $mail->getStatus()]", [None, 2]),
        ("(new JobQueue(''))->deleteQueue($mail)", "InvalidArgument JobQueue::deleteQueue(): " + NOT_VALID),
        ("$jq->deleteQueue(new Queue)", "InvalidArgument JobQueue::deleteQueue(): " + NOT_VALID),
        ("[$jq->deleteQueue($jq->addQueue('post')->getName()), array_keys($jq->getQueues())]", [None, [1]]),
        ("$jq->getQueue('post')", "InvalidArgument JobQueue::getQueue(): Unknown queue 'post'"),
    ], f"$jq = new JobQueue; $mail = $jq->addQueue('mail', new QueueDefinition(3, {OPTIONS}));")


def test_the_life_of_a_job(start):
    check(start(None), [
        ("[$job->getId(), $job->getQueueName(), $job->getStatus(), $job->getSchedule()->getSchedule()]", [1, "default", 1, "@daily"]),
        ("getters($queue->getJob(1)->getJobDefinition())", ["hook", "http://a/", "put", 0, {"H": "h"}, {"q": "x"}, '{"0":[1.5]}']),
        ("getters($job->getJobOptions())", OPTION_VALUES),
        ("[$next = $queue->scheduleJob($job->getJobDefinition()->setName()), $next->getJobDefinition()->getBody(),"
         " $next->getSchedule()->getSchedule() == $next->getCreationTime()]", [{}, '{"0":[1.5]}', True]),
        ("[$other->getJobs(), $other->scheduleJob(new CLIJob('ls'))->getJobDefinition()->getCommand()]", [None, "ls"]),
        ("[ids($queue->getJobs()), ids($queue->getJobsByName('hook')), $queue->getJobsByName('none')]", [[1, 2], [1], None]),
        ("$other->getJob(1)", "InvalidArgument Queue::getJob(): Unknown job 1"),
        ("$queue->cancelJob(-1)", "InvalidArgument Queue::cancelJob(): Invalid $job value"),
        ("[$copy = clone $job, $queue->cancelJob($copy), $copy->getStatus(), $job->getStatus()]", [{}, None, 8, 1]),
        ("$job->refresh()", "InvalidArgument Job::refresh(): Unknown job 1"),
        ("[$queue->cancelJob(2), $queue->getJobs()]", [None, None]),
    ], connect("") + f"""
        function ids($jobs) {{ return array_map(fn($job) => $job->getId(), $jobs); }}
        $other = $jq->addQueue('other');
        $job = $queue->scheduleJob((new HTTPJob('http://a/', 'PUT'))->setName('hook')->addHeader('H', 'h')
            ->addQueryStringArgument('q', 'x')->addBodyParam('0', [1.5]), new RecurringSchedule('@daily'), {OPTIONS});""")


def test_what_is_sent(cli):
    with Peer() as peer:
        assert cli.cli(PRELUDE + connect(peer.endpoint) + f"""
            $queue->scheduleJob(new CLIJob('ls'), null, new JobOptions);
            $queue->scheduleJob((new CLIJob('ls'))->setName('n')->setEnv('0', 'a/b'), new RecurringSchedule('@daily'), {OPTIONS});
            $queue->scheduleJob((new HTTPJob('http://a/', 'put', 2))->addHeader('H', 'h')->addQueryStringArgument('q', 'x')
                ->addBodyParam('b', null), new ScheduledTime(new DateTime('@12.000345')));
            $queue->scheduleJob((new HTTPJob('http://a/'))->setRawBody("\\xff\\0"));
            (new JobQueue('{peer.endpoint}'))->addQueue('mail', new QueueDefinition(3, {OPTIONS}));""").stdout == ""
    assert list(peer.requests("ScheduleJob")) == [jq.ScheduleJobRequest(queue={"id": 7}, attrs=attrs({2: 7} | sent)) for sent in [
        {1: 1, 6: b"ls"},
        {1: 1, 3: b"n", 6: b"ls", 13: {"json_value": rb'{"0":"a\/b"}'}, 8: b"@daily",
         5: 2, 9: 30, 10: 5, 11: 10, 21: 1, 19: False, 22: 4, 23: 60},
        {1: 0, 6: b"http://a/", 15: 2, 16: 2, 12: {"json_value": b'{"b":null}'}, 13: {"json_value": b'{"H":"h"}'},
         14: {"json_value": b'{"q":"x"}'}, 7: {"timestamp_value": {"seconds": 12, "nanos": 345000}}},
        {1: 0, 6: b"http://a/", 15: 1, 16: 0, 17: b"\xff\0"},
    ]]
    assert peer.requests("CreateQueue")[0].attrs == attrs({1: b"mail", 2: 3, 4: 2, 5: 30, 6: 5, 7: 10, 16: 1, 14: False, 18: 4, 19: 60})
    assert [method for method, _ in peer.calls].count("Login") == 1


def test_a_job_that_cannot_be_encoded_is_not_sent(cli):
    refused = "InvalidArgument Queue::scheduleJob(): Failed to encode the {} as JSON".format
    setup = """
        class Runs implements JsonSerializable {
            function __construct(public $code) {}
            function jsonSerialize(): mixed { return ($this->code)(); }
        }
        function send($value) { global $queue; $queue->scheduleJob((new HTTPJob('http://a/'))->addBodyParam('a', $value)); }"""
    with Peer() as peer:
        setup += connect(peer.endpoint)
        check(cli, [
            ("send(INF)", refused("body parameters")),
            ("json_last_error()", 0),
            ('$queue->scheduleJob((new CLIJob("ls"))->setEnv("A", "\\xff"))', refused("environment")),
            ("(function () { try { send(new Runs(fn() => throw new Error('why'))); }"
             " catch (InvalidArgumentException $e) { return $e->getPrevious()->getMessage(); } })()", "why"),
        ], setup)
        # The sanitizer does not know a fiber's stack, and takes unwinding on it for a fault.
        if not SANITIZED:
            check(cli, [("(new Fiber(function () { try { send(new Runs(fn() => Fiber::suspend(1))); }"
                         " catch (Exception) { echo 'caught'; } }))->start()", 1)], setup)
        for ending, status in [("exit(3)", 3), ("str_repeat('x', 1 << 30)", 255)]:
            assert cli.cli(f"{PRELUDE} {setup} send(new Runs(fn() => {ending}));").returncode == status
    assert not peer.requests("ScheduleJob")


def test_what_each_call_sends(cli):
    """Read here with the generated classes, so that no misreading that the stand-in shares with the client hides."""
    by_id, by_name, in_queue = {"id": 7}, {"name": b"mail"}, {"queue": {"id": 7}}
    cases = [
        ("$jq->getQueue('mail')", jq.GetQueueRequest(queue=by_name)),
        ("$queue->refresh()", jq.GetQueueRequest(queue=by_id)),
        ("$jq->modifyQueue('mail', new QueueDefinition(2))", jq.ModifyQueueRequest(queue=by_name, attrs=attrs({1: b"mail", 2: 2}))),
        ("$jq->modifyQueue($queue, (new QueueDefinition)->setDefaultJobOptions(new JobOptions(timeout: 9)))",
         jq.ModifyQueueRequest(queue={"name": b"q"}, attrs=attrs({1: b"q", 5: 9}))),
        ("$queue->getJob(0)", jq.GetJobRequest(job={"id": 0} | in_queue)),
        ("$job->refresh()", jq.GetJobRequest(job={"id": 5})),
        ("$queue->getJobs()", jq.GetJobsRequest(jobs=in_queue)),
        ("$queue->getJobsByName('')", jq.GetJobsRequest(jobs={"name": b""} | in_queue)),
        ("$queue->cancelJob(0)", jq.DeleteJobRequest(job={"id": 0} | in_queue)),
        ("$queue->cancelJob($job)", jq.DeleteJobRequest(job={"id": 5} | in_queue)),
        ("$jq->deleteQueue('mail')", jq.DeleteQueueRequest(queue=by_name)),
        ("$jq->deleteQueue($queue)", jq.DeleteQueueRequest(queue=by_id)),
    ]
    with Peer(GetJob=[{"job": {"id": {"id": 5, "queue": {"id": 7}}}}]) as peer:
        result = cli.cli(PRELUDE + connect(peer.endpoint) + "$job = $queue->getJob(5);"
                         + "".join(f"outcome(fn() => {code});" for code, _ in cases)
                         + "echo phpversion('orvane'), ' ', PHP_MAJOR_VERSION, '.', PHP_MINOR_VERSION, '.', PHP_RELEASE_VERSION;",
                         "-dorvane.node_name=web-7")
    extension, php = ({"major": int(major), "minor": int(minor), "patch": int(patch)}
                      for major, minor, patch in (version.split(".") for version in result.stdout.split()))
    # A connection that only makes blocking calls names no node.
    assert peer.received() == [("Login", daemon.LoginRequest(extension_version=extension, php_version=php)),
                               ("GetDefaultQueue", jq.GetDefaultQueueRequest()),
                               ("GetJob", jq.GetJobRequest(job={"id": 5} | in_queue)),
                               *[(type(request).__name__.removesuffix("Request"), request) for _, request in cases]]


def test_failed_calls(cli):
    with Peer(HasQueue=[5, 6, 7, 8, 0, b"\xff"], IsQueueSuspended=[9]) as peer:
        check(cli, [
            *[("$jq->hasQueue('a')", f"{kind} JobQueue::hasQueue(): no %s")
              for kind in ["InvalidArgument", "InvalidMethod", "NetworkError", "ServerError", "ServerError"]],
            ("$jq->hasQueue('a')", "ServerError JobQueue::hasQueue(): Failed to parse response"),
            ("$queue->suspend(1)", "ServerError Queue::suspend(): no %s"),
            # The peer's other answers are empty.
            ("$jq->getQueue('a')", "ServerError JobQueue::getQueue(): Failed to retrieve queue from the Job Queue daemon"),
            ("$queue->refresh()", "ServerError Queue::refresh(): Failed to refresh queue from the daemon"),
            ("$queue->getJob(1)", "ServerError Queue::getJob(): Failed to retrieve job from the Job Queue daemon"),
            ("$jq->addQueue('a')->getJobs()", "InvalidArgument Queue::getJobs(): " + NOT_VALID),
            ("[$jq->getQueues(), $queue->scheduleJob(new CLIJob('ls'))->getId()]", [[], -1]),
        ], connect(peer.endpoint))


def test_a_failure_reaches_the_error_handler_before_the_exception(cli):
    with Peer(HasQueue=[9]) as peer:
        result = cli.cli(PRELUDE + connect(peer.endpoint) + """
            set_error_handler(fn($type, $message) => print "$message|");
            echo outcome(fn() => $jq->hasQueue('a'));""", "-dorvane.use_php_error_log=1")
    assert result.stdout.endswith(": no %s|ServerError JobQueue::hasQueue(): no %s")


def test_waiting_for_a_queue(cli):
    refused = "InvalidArgument Queue::{}(): $timeout must be a positive or zero integer value less than 2147484".format
    with Peer(IsQueueSuspended=[{}, {}, {"suspended": True}]) as peer:
        check(cli, [
            ("[$queue->suspend(1), $queue->getStatus()]", [None, 1]),
            ("$queue->resume(1)", "Timeout Queue::resume(): Timed out waiting for the queue to be resumed"),
            # Whose milliseconds would wrap, or whose low 32 bits would be a second.
            *[(f"$queue->{method}({timeout})", refused(method))
              for method in ["suspend", "resume"] for timeout in [-1, 2147484, 2**32 + 1]],
            ("[$queue->resume(0), $queue->getStatus()]", [None, 1]),
        ], connect(peer.endpoint))
    # A hundred pauses a second, unless the polls take so long that the second is over first.
    assert 3 + 50 <= len(peer.requests("IsQueueSuspended")) <= 3 + 100
    assert [len(peer.requests(method)) for method in ["SuspendQueue", "ResumeQueue"]] == [1, 2]


@pytest.mark.parametrize("method, delay, suspended, outcome", [
    ("suspend", 2.5, False, "Timeout Queue::suspend(): Timed out waiting for the queue to be suspended"),
    ("resume", 6, True, "Timeout Queue::resume(): Timed out waiting for the queue to be resumed"),
    # A poll that is answered within the time left counts.
    ("suspend", 0.6, True, [None, 1]),
])
def test_a_daemon_that_answers_each_poll_slowly(cli, method, delay, suspended, outcome):
    """The wait ends at its timeout, however long the poll would take."""
    with Peer(delays={"IsQueueSuspended": delay}, IsQueueSuspended=[{"suspended": suspended}]) as peer:
        check(cli, [(f"[$queue->{method}(1), $queue->getStatus()]", outcome), ("hrtime(true) - $started < 1.5e9", True)],
              connect(peer.endpoint) + "$started = hrtime(true);")
    assert len(peer.requests("IsQueueSuspended")) == 1


def test_odd_jobs_from_the_daemon(cli):
    def defined(values, kind=0, **run_info):
        return {"definition": {"type": kind, "attrs": attrs(values)}, "run_info": run_info}

    def ended(seconds, nanos):
        return {"run_info": {"completion_time": {"seconds": seconds, "nanos": nanos}}}

    no_schedule = "NotInitialized Job::getSchedule(): The Job is not properly initialized"
    completion = "stamp($job->getCompletionTime())"
    jobs = [
        ({"status": 256 + 10}, "$job->getStatus()", 10),
        ({"status": 11}, "$job->getStatus()", None),
        (defined({}, 2, output=b"", retry_count=3), "[$job->getJobDefinition(), $job->getOutput(), $job->getRetryCount()]", [None, "", 3]),
        (defined({5: 261, 256 + 9: 2**32 - 1, 10: b"1", 22: 258, 19: 1}), "getters($job->getJobOptions())",
         [None, -1, None, None, None, 2, None, None]),
        (defined({3: 1, 15: 7, 16: 257, 13: {"json_value": b'"text"'}, 14: {"json_value": b"{"}}),
         "[getters($job->getJobDefinition()), json_last_error()]", [[None, None, "undef", 1, [], [], ""], 0]),
        # A value of the wrong type leaves alone what another key with the same low byte has set.
        (defined({key + 256 * i: b"x" if i else 2 for key in (9, 15) for i in range(20)}),
         "[$job->getJobOptions()->getTimeout(), $job->getJobDefinition()->getMethod()]", [2, "put"]),
        (defined({7: b"soon"}, scheduled_time={"seconds": 1}), "$job->getSchedule()", no_schedule),
        (defined({}), "$job->getSchedule()", no_schedule),
        (defined({8: b"whenever"}), "$job->getSchedule()->getSchedule()", None),
        (ended(1, 499), completion, "1970-01-01 00:00:01.000000 +00:00"),
        (ended(1, 999999500), completion, "1970-01-01 00:00:02.000000 +00:00"),
        (ended(1, 2**31 - 1), completion, None),
        (ended(2**63 - 1, 999999999), completion, None),
    ]
    with Peer(GetJob=[{"job": job} for job, _, _ in jobs]) as peer:
        check(cli, [(f"($job = $queue->getJob({i})) ? {code} : 0", value) for i, (_, code, value) in enumerate(jobs)],
              connect(peer.endpoint))


def test_odd_queues_from_the_daemon(cli):
    queues = [queue(9, status=7, attrs=attrs({25: 1, 2: b"high", 5: 30})), queue(3, b"first"), queue(3, b"second", status=257)]
    with Peer(GetQueues=[{"queues": queues}]) as peer:
        check(cli, [("array_map(fn($q) => [$q->getName(), $q->getStatus(), ($d = $q->getDefinition())->getPriority(),"
                     " $d->getDefaultJobOptions()->getTimeout()], $jq->getQueues())",
                     {"9": ["q", 3, None, 30], "3": ["second", 1, None, None]})], connect(peer.endpoint))
    assert {"Invalid queue attribute 25", "Invalid queue priority value"} <= set(cli.log("WARNING"))


def test_the_memory_limit_strikes_inside_a_method(cli):
    """The jobs that the method still held must be destroyed all the same."""
    before = len(cli.log())
    with Peer(GetJobs=[{"jobs": [{}] * 30000}]) as peer:
        result = cli.cli(PRELUDE + connect(peer.endpoint) + "$queue->getJobs();", "-dmemory_limit=2M")
    assert "Allowed memory size" in result.stdout and result.returncode == 255
    events = [line.split(maxsplit=2)[2] for line in cli.log()[before:] if line.startswith("Job 0x")]
    assert events.count("destroyed") == len(events) / 2 > 30000


SETTING = "orvane.jobqueue.daemon_connection_timeout"


def test_a_time_limit_that_is_not_whole_seconds_in_range_is_refused(cli):
    """Refused whole: neither read up to where it stops being a number, nor wrapped once in milliseconds."""
    refused = ["-1", "2147484", "4294968", "abc", "", "2.5", "1e1", "3s", "0x10", "9" * 30]
    for value, kept in [(value, "3") for value in refused] + [("2147483", "2147483"), ("0", "0"), ("007", "007")]:
        result = cli.cli(f"echo ini_get('{SETTING}');", f"-d{SETTING}={value}")
        warning = (f'\nWarning: Invalid "{SETTING}" setting. "{value}" is not a number of seconds from 0 to 2147483,'
                   f' keeping "3" in Unknown on line 0\n')
        assert result.stdout == (warning if kept != value else "") + kept, value


def test_a_daemon_that_never_answers(cli):
    """It takes the connection and never answers. The refused value leaves the default of 3 s in force."""
    with zmq.Context() as context, context.socket(zmq.ROUTER) as silent:
        endpoint = f"tcp://127.0.0.1:{silent.bind_to_random_port('tcp://127.0.0.1')}"
        started = time.monotonic()
        result = cli.cli(PRELUDE + f"echo outcome((new JobQueue('{endpoint}'))->getQueues(...));", f"-d{SETTING}=-1")
        waited = time.monotonic() - started
        silent.close(linger=0)
    assert result.stdout.endswith(f"NetworkError JobQueue::getQueues(): Timed out waiting for {endpoint}")
    assert 3 <= waited < 8


@pytest.mark.parametrize("endpoint, failure", [
    ("nonsense", "Invalid endpoint 'nonsense'"),
    ("tcp://127.0.0.1:notaport", "Cannot connect to tcp://127.0.0.1:notaport: "),
    ("tcp://127.0.0.1:{port}", "Cannot connect to tcp://127.0.0.1:{port}"),
    # The byte is shown, where PHP would end the message.
    ("tcp://127.0.0.1:{port}\\0x", "Invalid endpoint 'tcp://127.0.0.1:{port}\\0x'"),
])
def test_no_daemon(cli, endpoint, failure):
    port = free_port()
    code = f'echo outcome((new JobQueue("{endpoint.format(port=port)}"))->getQueues(...));'
    assert cli.cli(PRELUDE + code).stdout.startswith("NetworkError JobQueue::getQueues(): " + failure.format(port=port))


def test_no_shared_client(start):
    """Loaded as an ordinary module, the library never gets the engine's activation."""
    result = start(None, extension=False).cli(PRELUDE + "echo outcome(fn() => new JobQueue);", f"-dextension={BUILD}/orvane.so")
    assert result.stdout == "NotInitialized JobQueue::__construct(): No yent-rpc transport client"


def test_a_call_that_gets_no_answer_is_not_repeated(cli):
    with Peer(ScheduleJob=[SILENCE, {"job": {"id": {"id": 2}}}, HANG_UP]) as peer:
        started = time.monotonic()
        result = cli.cli(PRELUDE + connect(peer.endpoint) + """
            foreach (['a', 'b', 'c'] as $name) echo outcome(fn() => $queue->scheduleJob(new CLIJob($name))->getId()), "\\n";
            """, "-dorvane.jobqueue.daemon_connection_timeout=3")
        assert 3 <= time.monotonic() - started
    assert result.stdout.splitlines() == [f"NetworkError Queue::scheduleJob(): Timed out waiting for {peer.endpoint}", "2",
                                          f"NetworkError Queue::scheduleJob(): Lost the connection to {peer.endpoint}"]
    assert [request.attrs.values[6].string_value for request in peer.requests("ScheduleJob")] == [b"a", b"b", b"c"]


def test_a_job_refused_while_the_daemon_was_away_stays_unsent(start):
    site = start()
    page = site.script(PRELUDE + connect("") + """
        touch('connected');
        while (!file_exists('killed')) usleep(1000);
        echo outcome(fn() => $queue->scheduleJob(new CLIJob('lost')));
        touch('failed');
        while (!file_exists('started')) usleep(1000);
        $queue->scheduleJob(new CLIJob('kept'));
        foreach ($queue->getJobs() as $job) echo ' ', $job->getJobDefinition()->getCommand();""")
    with concurrent.futures.ThreadPoolExecutor(1) as pool:
        response = pool.submit(site.get, page)
        for awaited, action, done in [("connected", site.daemon.kill, "killed"), ("failed", site.daemon.start, "started")]:
            wait_until((site.root / awaited).exists, awaited)
            action()
            site.write(done, "")
    assert re.fullmatch(r"NetworkError Queue::scheduleJob\(\): .*:\d+ kept", response.result().text)


@pytest.mark.parametrize("own_client", [False, True])
def test_parent_and_child_share_objects_after_a_fork(start, own_client):
    site = start(None)
    result = site.cli(PRELUDE + connect(site.daemon.endpoint if own_client else "") + """
        $child = pcntl_fork();
        for ($i = 0; $i < 50; $i++) {
            $command = "job $child $i";
            if ($queue->scheduleJob(new CLIJob($command))->getJobDefinition()->getCommand() !== $command) exit(1);
        }
        if ($child === 0) exit(0);
        pcntl_waitpid($child, $status);
        echo json_encode([$status, count($queue->getJobs())]);""")
    assert json.loads(result.stdout) == [0, 100]


@pytest.mark.parametrize("sapi", ["fpm", "apache"])
def test_a_job_scheduled_by_a_page(start, sapi):
    site = start(sapi)
    traceparent = "00-0af7651916cd43dd8448eb211c80319c-b7ad6b7169203331-01"
    with Peer(ScheduleJob=[{"job": {"id": {"id": 42, "queue": {"id": 7}}}}, {}] * 2) as peer:
        code = PRELUDE + connect(peer.endpoint) + """
            foreach ([1, 2] as $_) echo $queue->scheduleJob(new HTTPJob('http://a/'))->getId();"""
        pages = [site.run(code, headers={"traceparent": traceparent})]
        site.server.reload()
        pages.append(site.run(code))
    for page in pages:
        assert page.text == "42-1" and page.report.all("job_scheduled") == [{"job": {"queue_id": 7, "job_id": 42}}]
    assert [request.attrs.values[24].string_value.decode() for request in peer.requests("ScheduleJob")] == [traceparent] * 2 + [""] * 2
