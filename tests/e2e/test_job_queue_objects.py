"""The job-queue classes as values: what they accept, and that no use of them harms the process."""

import pytest
from harness import Site
from job_queue import PRELUDE, check

URL = "'http://example.test/'"


@pytest.fixture(scope="module")
def site():
    with Site(None) as site:
        yield site


# A refused method in PHP, and as the message shows it.
METHOD_TEXTS = [
    (r'"post\r\nHost: x"', r"post\r\nHost: x"),
    (r'"\t\1\33\177"', r"\t\x01\x1b\x7f"),
    (r"'\x01'", r"\\x01"),
    ("str_repeat('m', 64)", "m" * 64),
    ("str_repeat('m', 65)", "m" * 64 + "..."),
    (r'str_repeat("\n", 100000)', r"\n" * 64 + "..."),
    # Not within a character.
    (r'str_repeat("m", 63) . "\u{e9}"', "m" * 63 + "..."),
    (r'str_repeat("m", 62) . "\u{1f600}"', "m" * 62 + "..."),
]


def test_job_definitions(site):
    check(site, [
        ("getters($cli->setName('n')->setEnv('A', '1')->setEnv('B', '2')->setEnv('A', '3'))",
         ["n", "php 'a b'", {"A": "3", "B": "2"}]),
        ("[(clone $cli)->setName('')->setEnv('C', '')->getName(), $cli->getName(), count($cli->getEnv())]", [None, "n", 2]),
        ("$cli->setEnv('5', 'five')->getEnv()[5]", "five"),
        ("new CLIJob('a \"b')", "InvalidArgument CLIJob::__construct(): Unterminated double quote at offset 2"),
        ('new CLIJob("a\\0b")', "InvalidArgument CLIJob::__construct(): NUL byte at offset 1"),

        ("getters($http)", [None, "http://example.test/", "post", 0, [], [], None]),
        ("getters((clone $http)->setName('n')->setUrl('https://')->setMethod('gEt')->setContentType(257)"
         "->addHeader('H', 'h')->addQueryStringArgument('q', 'x'))", ["n", "https://", "get", 1, {"H": "h"}, {"q": "x"}, ""]),
        (f"(new HTTPJob({URL}, contentType: HTTPJob::CONTENT_TYPE_YENT_SERVER))->getMethod()", "post"),
        *[(f'$http->setUrl("{url}")', "InvalidArgument HTTPJob::setUrl(): Not a valid url")
          for url in ["ftp://a", "HTTP://a", " http://a", "http://a\\nHost: b", "http://a\\0b"]],
        ("new HTTPJob('', 'posts', 3)", "InvalidArgument HTTPJob::__construct(): Invalid $method 'posts'"),
        # Both refuse what follows a NUL byte, and show the byte.
        (f'new HTTPJob({URL}, "put\\0x")', "InvalidArgument HTTPJob::__construct(): Invalid $method 'put\\0x'"),
        ('$http->setMethod("put\\0x")', "InvalidArgument HTTPJob::setMethod(): Invalid $method 'put\\0x'"),
        # Other control bytes are shown escaped too, and a long text is cut.
        *[(call.format(text), f"InvalidArgument HTTPJob::{name}(): Invalid $method '{shown}'")
          for call, name in [("$http->setMethod({})", "setMethod"), (f"new HTTPJob({URL}, {{}})", "__construct")]
          for text, shown in METHOD_TEXTS],
        ("new HTTPJob('', 'put', 3)", "InvalidMethod HTTPJob::__construct(): Invalid $contentType value"),
        ("$http->__construct('', 'put', 1)", "InvalidArgument HTTPJob::__construct(): Not a valid url"),
        ("array_slice(getters($http), 1, 3)", ["http://example.test/", "post", 0]),
        ("(clone $http)->setMethod('GET')->addBodyParam('a', 1)", "InvalidMethod HTTPJob::addBodyParam(): Job does not accept body params"),
        ("(clone $http)->setMethod('GET')->setRawBody('')", "InvalidMethod HTTPJob::setRawBody(): Job does not accept body params"),
        ("(clone $http)->setRawBody('')->addBodyParam('a', 1)", "InvalidMethod HTTPJob::addBodyParam(): setRawBody() is already called"),
        ("(clone $http)->addBodyParam('a', 1)->setRawBody('')", "InvalidMethod HTTPJob::setRawBody(): addBodyParam() is already called"),
        ("(clone $http)->addBodyParam('a', 1)->getBody()", "InvalidMethod HTTPJob::getBody(): Job is not queued"),
    ], f"""$cli = new CLIJob("php 'a b'"); $http = new HTTPJob({URL});""")


SECONDS = "must be a positive integer value greater than zero and less than 2147484"
WAIT = "must be a positive or zero integer value less than 2147484"
COUNT = "must be a positive or zero integer value"
# The constructor's parameter, values with what they are stored as, refused values, the setter's and the
# constructor's refusal.
OPTIONS = [
    ("priority", {0: 0, 259: 3}, [-1, 4], "Invalid $priority value", "Invalid $priority value"),
    ("timeout", {1: 1, 2147483: 2147483}, [0, 2147484, 2**32 + 1], "$seconds " + SECONDS, "$timeout " + SECONDS),
    ("allowedRetries", {0: 0, 2**31 - 1: 2**31 - 1}, [-1], "$retries " + COUNT, "$allowedRetries " + COUNT),
    ("allowedRetries", {}, [2**31, 2**32], f"$retries {COUNT} less than 2147483648", f"$allowedRetries {COUNT} less than 2147483648"),
    ("retryWaitTime", {0: 0, 2147483: 2147483}, [-1, 2147484], "$seconds " + WAIT, "$retryWaitTime " + WAIT),
    ("maxRetryWaitTime", {1: 1, 2147483: 2147483}, [0, 2147484],
     "$seconds must be a positive integer value less than 2147484", "$maxRetryWaitTime " + SECONDS),
    ("retryAlgorithm", {4: 4, 256: 0}, [5], "Invalid $algorithm value", "Invalid $retryAlgorithm value"),
    ("persistOutput", {2: 2, 257: 1}, [3], "Invalid $persist value", "Invalid $persistOutput value"),
]


def test_options_and_queue_definitions(site):
    cases = []
    for parameter, accepted, refused, by_setter, by_constructor in OPTIONS:
        name = parameter[0].upper() + parameter[1:]
        cases += [(f"[(new JobOptions)->set{name}({value})->get{name}(), (new JobOptions({parameter}: {value}))->get{name}()]",
                   [stored] * 2) for value, stored in accepted.items()]
        for value in refused:
            cases += [(f"(new JobOptions)->set{name}({value})", f"InvalidArgument JobOptions::set{name}(): {by_setter}"),
                      (f"new JobOptions({parameter}: {value})", f"InvalidArgument JobOptions::__construct(): {by_constructor}")]
    check(site, cases + [
        ("getters(new JobOptions)", [None] * 8),
        ("(new JobOptions)->validateSsl(false)->willValidateSsl()", False),
        ("getters(new QueueDefinition)", [None, None]),
        ("(new QueueDefinition)->setPriority(256)->getPriority()", 0),
        ("new QueueDefinition(4)", "InvalidArgument QueueDefinition::__construct(): Invalid $priority value"),
        ("[$definition = (new QueueDefinition)->setDefaultJobOptions($options = new JobOptions(1)), $options->setPriority(2),"
         " $definition->getDefaultJobOptions()->setPriority(3), $definition->getDefaultJobOptions()->getPriority()][3]", 1),
    ])


def test_schedules(site):
    def at(text):
        return f"stamp((new ScheduledTime(new DateTime('{text}')))->getSchedule())"

    check(site, [
        (at("2030-01-02 03:04:05.000678 +02:00"), "2030-01-02 01:04:05.000678 +00:00"),
        (at("1969-12-31 23:59:58.25 UTC"), "1969-12-31 23:59:58.250000 +00:00"),
        (at("9999-12-31 UTC"), "9999-12-31 00:00:00.000000 +00:00"),
        (at("@0"), None),
        ("new ScheduledTime((new ReflectionClass('DateTime'))->newInstanceWithoutConstructor())",
         "InvalidArgument ScheduledTime::__construct(): The DateTime object has not been correctly initialized"),
        ("(clone new RecurringSchedule(' 0  3 * * Mon'))->getSchedule()", " 0  3 * * Mon"),
        ("new RecurringSchedule('* *')", "InvalidArgument RecurringSchedule::__construct(): Expected 5 fields, found 2"),
    ])


def test_objects_that_were_never_initialised(site):
    no_connection = "NotInitialized {0}::{1}(): The {0} has no Job Queue connection".format
    check(site, [
        ("getters(new Job)", ["", -1, None, "NotInitialized Job::getSchedule(): The Job is not properly initialized", {},
                              None, 0, None, None, None, None]),
        ("(new Job)->refresh()", no_connection("Job", "refresh")),
        ("[$q = new Queue, $q->getName(), $q->getId(), $q->getStatus(), getters($q->getDefinition())]", [{}, "", -1, 3, [None, None]]),
        *[(f"(new Queue)->{method}({arguments})", no_connection("Queue", method)) for method, arguments in [
            ("refresh", ""), ("suspend", ""), ("getJob", "1"), ("getJobs", ""), ("cancelJob", "1"), ("scheduleJob", "blank('CLIJob')")]],
        ("blank('JobQueue')->getQueues()", no_connection("JobQueue", "getQueues")),
        ("getters(clone blank('HTTPJob'))", [None, None, "undef", 3, [], [], None]),
        ("[blank('ScheduledTime')->getSchedule(), blank('RecurringSchedule')->getSchedule()]", [None, None]),
        ("clone new JobQueue", "Error Trying to clone an uncloneable object of class JobQueue"),
    ], r"""function blank($class) { return unserialize(sprintf('O:%d:"Orvane\JobQueue\%s":0:{}', 16 + strlen($class), $class)); }""")


def test_null_from_a_getter_survives_the_jit(site):
    """The JIT takes a declared return type on trust."""
    result = site.cli(PRELUDE + """
        function ints(Job $job) { for ($i = $n = 0; $i < 1000; $i++) $n += (int) is_int($job->getStatus()); return $n; }
        echo ints(new Job), opcache_get_status()['jit']['on'] ? ' jit' : '';""",
        *(f"-dopcache.{setting}" for setting in ["enable=1", "enable_cli=1", "jit=tracing", "jit_buffer_size=8M"]))
    assert result.stdout == "0 jit"


@pytest.mark.parametrize("interface", ["JobDefinition", "Schedule"])
def test_scripts_cannot_implement_the_interfaces(site, interface):
    result = site.cli(rf"interface I extends Orvane\JobQueue\{interface} {{}} abstract class C implements I {{}} echo 'made';")
    assert rf"Fatal error: Orvane\JobQueue\{interface} interface can't be implemented by user classes" in result.stdout


def test_body_parameters_that_reach_back_to_their_job(site):
    check(site, [
        ("[$weak = WeakReference::create(cycle()), gc_collect_cycles() > 0, $weak->get()]", [{}, True, None]),
        ("body($job->addBodyParam('a', new Meddler($job))->addBodyParam('b', 2))", '{"a":1,"b":2}'),
        # Replacing the meddler runs its destructor.
        ("count(json_decode(body($job->addBodyParam('a', 0)), true))", 202),
        ("body(cycle())", '{"self":{}}'),
        ("Mourner::outlive_job()", "null"),
    ], f"""
        class Meddler implements JsonSerializable {{
            function __construct(public $job) {{}}
            function grow($prefix) {{ for ($i = 0; $i < 100; $i++) $this->job->addBodyParam("$prefix$i", $i); return 1; }}
            function jsonSerialize(): mixed {{ return $this->grow('x'); }}
            function __destruct() {{ $this->grow('y'); }}
        }}
        class Mourner {{
            static $saw;
            public $weak;
            function __construct($job) {{ $this->weak = WeakReference::create($job->addBodyParam('a', $this)); }}
            static function outlive_job() {{ $job = new HTTPJob({URL}); new self($job); unset($job); return self::$saw; }}
            function __destruct() {{ self::$saw = get_debug_type($this->weak->get()); }}
        }}
        function cycle() {{ $job = new HTTPJob({URL}); return $job->addBodyParam('self', $job); }}
        function body($job) {{ return (new JobQueue)->getDefaultQueue()->scheduleJob($job)->getJobDefinition()->getBody(); }}
        $job = new HTTPJob({URL});""")


def test_the_client_can_be_switched_off(site):
    code = r"var_export(class_exists('Orvane\JobQueue\JobQueue'));"
    assert site.cli(code, "-dorvane.jobqueue.enable=0").stdout == "false"
